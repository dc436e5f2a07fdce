#!/bin/sh
# The event page's walk (scripts/events_tasks_stars.script) on a pinned clock,
# then the stored keys it changes, through inspect store.
set -e
host=$1 inspect=$2 assets=$3 source=$4 work=$5
rm -rf "$work" && mkdir -p "$work"
cd "$source"
"$host" --assets "$assets" --fast --frames 0 --quiet --clock 2027-01-04T12:00:00 --writable "$work" \
  --profile scripts/profiles/level45_events.json --script scripts/events_tasks_stars.script
"$inspect" --assets "$assets" store "$work/userstore.db" |
  grep -E '^(UserDefault_(Golds|Props|SignInInfo|Task[A-Za-z]*|AlreadyUseStarCount|CurrentTaskIndex|CurrentCycle)) '
