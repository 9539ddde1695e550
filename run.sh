#!/usr/bin/env bash
# Sets up, makes the café database on first run, and starts the counter.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
./setup.sh

db=$(build/bin/kov-newdb --where)
if [ ! -f "$db" ]; then
    mkdir -p "$(dirname "$db")"
    echo "" | build/bin/kov-newdb "$db"
    echo "New café database: $db"
    echo "Supervisor's first login: Admin   password: Wendrix"
    echo "The supervisor's idle password (it unlocks the counter after idle time) is the same."
    echo "Change both after logging in: Option > Password, or the Security button of the toolbar."
fi
exec build/bin/kov
