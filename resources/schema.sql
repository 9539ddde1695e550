-- The café's database. Dates are day numbers since 30-12-1899, times of day are seconds
-- since midnight (0 = not set), yes/no is 0 or 1, money is REAL.
CREATE TABLE Booking (
    BookNo INTEGER PRIMARY KEY AUTOINCREMENT,
    ComNo INTEGER,
    MemNo INTEGER,
    CustIC TEXT,
    BDate INTEGER,
    BDur INTEGER DEFAULT 0,
    BStart INTEGER NOT NULL DEFAULT 0,
    BEnd INTEGER NOT NULL DEFAULT 0,
    Pay REAL NOT NULL DEFAULT 0,
    OPay REAL NOT NULL DEFAULT 0,
    OLog INTEGER,
    BDone INTEGER NOT NULL DEFAULT 0,
    -- The day a session started, kept from its start so that its end counts from it
    -- (NULL: a booking not started, or started before the column existed).
    BStartDay INTEGER
);
CREATE INDEX BookingByComNo ON Booking(ComNo, BDone);
CREATE INDEX BookingByMemNo ON Booking(MemNo, BDone);
CREATE INDEX BookingByCustIC ON Booking(CustIC, BDone);
CREATE INDEX BookingByBDate ON Booking(BDate);

CREATE TABLE Member (
    MemNo INTEGER PRIMARY KEY AUTOINCREMENT,
    MName TEXT,
    MSex TEXT,
    MAge INTEGER,
    MemIC TEXT,
    MPass TEXT,
    MAddr TEXT,
    MPhone TEXT,
    MEmail TEXT,
    MHompage TEXT,
    BonusPoint INTEGER NOT NULL DEFAULT 0,
    CurUsage REAL NOT NULL DEFAULT 0,
    MaxUsage REAL NOT NULL DEFAULT 0,
    Discount INTEGER NOT NULL DEFAULT 0,
    MEDate INTEGER,
    OLog INTEGER
);

CREATE TABLE Operator (
    OCode INTEGER PRIMARY KEY AUTOINCREMENT CHECK (OCode > 0),
    OpName TEXT,
    OSex TEXT,
    OAge INTEGER,
    OICNum TEXT,
    OAddr TEXT,
    OPhone TEXT,
    OEmail TEXT,
    LoginName TEXT,
    LoginPass TEXT,
    IdlePass TEXT,
    ORegDate INTEGER
);
-- Login names are unique whatever their letter case.
CREATE UNIQUE INDEX OperatorByLoginName ON Operator(LoginName COLLATE NOCASE)
    WHERE LoginName IS NOT NULL AND LoginName <> '';

CREATE TABLE Computer (
    ComNo INTEGER PRIMARY KEY AUTOINCREMENT,
    IPAddr TEXT,
    AsDate INTEGER,
    ComStatus TEXT,
    Pay REAL,
    OPay REAL,
    Remark TEXT,
    OLog INTEGER
);
CREATE INDEX ComputerByIPAddr ON Computer(IPAddr);

CREATE TABLE Hardware (
    HardNo INTEGER PRIMARY KEY AUTOINCREMENT,
    HName TEXT,
    HCat TEXT,
    HVNo INTEGER,
    HUnit INTEGER,
    HUCost REAL,
    HPDate INTEGER,
    HWEDate INTEGER,
    OLog INTEGER
);
CREATE INDEX HardwareByHPDate ON Hardware(HPDate);

CREATE TABLE Software (
    SoftNo INTEGER PRIMARY KEY AUTOINCREMENT,
    SName TEXT,
    SCat TEXT,
    SVNo INTEGER,
    SLicense TEXT,
    SVer TEXT,
    SDDate INTEGER,
    SPDate INTEGER,
    SUnit INTEGER,
    SUCost REAL,
    OLog INTEGER
);
CREATE INDEX SoftwareBySPDate ON Software(SPDate);

CREATE TABLE Vendor (
    VenNo INTEGER PRIMARY KEY AUTOINCREMENT,
    VName TEXT,
    VOfficer TEXT,
    VAddr TEXT,
    VPhone1 TEXT,
    VPhone2 TEXT,
    VFax TEXT,
    VEmail TEXT,
    VHompage TEXT
);

CREATE TABLE CompHard (
    ComNo INTEGER,
    HardNo INTEGER,
    IDate INTEGER,
    OLog INTEGER
);
CREATE INDEX CompHardByComNo ON CompHard(ComNo);
CREATE INDEX CompHardByHardNo ON CompHard(HardNo);

CREATE TABLE CompSoft (
    ComNo INTEGER,
    SoftNo INTEGER,
    IDate INTEGER,
    OLog INTEGER
);
CREATE INDEX CompSoftByComNo ON CompSoft(ComNo);
CREATE INDEX CompSoftBySoftNo ON CompSoft(SoftNo);

CREATE TABLE OpLog (
    OCode INTEGER,
    LoginDate INTEGER,
    LoginTime INTEGER NOT NULL DEFAULT 0,
    LogoutDate INTEGER NOT NULL DEFAULT 0,
    LogoutTime INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IP (
    IPAddr TEXT NOT NULL UNIQUE
);

CREATE TABLE Options (
    SuperName TEXT,
    SuperPass TEXT,
    SuperIdlePass TEXT,
    IdlePeriod INTEGER,
    CurSym TEXT,
    PayUnit REAL,
    OPayUnit REAL,
    BonusUnit REAL,
    BookDur INTEGER,
    MEPeriod INTEGER,
    HWEPeriod INTEGER,
    MaPeriod INTEGER,
    MaxUsg INTEGER,
    ListenPort INTEGER
);

CREATE TABLE HwCat (CName TEXT);
CREATE TABLE SwCat (CName TEXT);
CREATE TABLE SoftLic (License TEXT);

INSERT INTO HwCat (CName) VALUES ('Other'), ('Processor'), ('Motherboard'), ('Memory'),
    ('Hard Disk'), ('Optical Drive'), ('Graphics Card'), ('Sound Card'), ('Network Card'),
    ('Monitor'), ('Keyboard'), ('Mouse'), ('Speaker'), ('Headphone'), ('Webcam'),
    ('Power Supply'), ('Casing'), ('Printer'), ('Scanner'), ('Modem'), ('Router'),
    ('Switch'), ('UPS'), ('Cable');
INSERT INTO SwCat (CName) VALUES ('Other'), ('Operating System'), ('Office'), ('Internet'),
    ('Game'), ('Multimedia'), ('Graphics'), ('Utility'), ('Antivirus'), ('Development'),
    ('Education');
INSERT INTO SoftLic (License) VALUES ('Freeware'), ('Shareware'), ('Open Source'),
    ('Single User'), ('Multi User'), ('Site Licence'), ('OEM'), ('Trial'), ('Other');
