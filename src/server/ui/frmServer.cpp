#include "frmServer.h"

frmServer::frmServer(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("frmServer")); }
frmServer::~frmServer() = default;
void frmServer::Load() {}
void frmServer::UnloadServer() {}
void frmServer::AskRemote(const QString&, const QString&, const QString&) {}
bool frmServer::ChkExistIP(const QString&) const { return false; }
