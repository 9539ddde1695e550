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
    echo "Supervisor login: Admin   password: Wendrix"
fi
exec build/bin/kov
