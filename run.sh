#!/usr/bin/env bash
# Sets up, makes the café database on first run, and starts the counter.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
# Only what the counter runs: the program, the database tool and the program folder's
# pictures (its other files are copied when the build is configured).
./setup.sh kov kov-newdb kov_skin

db=$(build/bin/kov-newdb --where)
if [ ! -f "$db" ]; then
    mkdir -p "$(dirname "$db")"
    echo "" | build/bin/kov-newdb "$db"
    echo "New café database: $db"
    echo "Supervisor's first login: Admin   password: Wendrix"
    echo "The supervisor's idle password (it unlocks the counter after idle time) is the same."
    echo "The first login asks for new login and idle passwords before the counter opens."
fi
exec build/bin/kov
