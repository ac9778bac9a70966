#!/usr/bin/env bash
# Zips a folder so that the same files give the same zip, byte for byte:
#
#   scripts/repeatable-zip.sh ZIP PARENT FOLDER
#
# writes ZIP with PARENT/FOLDER and everything in it, as FOLDER/... First it settles the
# folder's files themselves: folders and .exe files get mode 755, other files 644, and
# all of them the same time, the commit's when SOURCE_DATE_EPOCH gives it (zip stores
# local times, so it runs in UTC); then it adds them in name order, without extra
# fields. The settled files are what an installer made from the folder packs too.
set -euo pipefail
zip="$(realpath -m "$1")"
parent="$2"
folder="$3"
stamp="@${SOURCE_DATE_EPOCH:-$(date +%s)}"
cd "$parent"
find "$folder" -type d -exec chmod 755 {} +
find "$folder" -type f -exec chmod 644 {} +
find "$folder" -type f -name '*.exe' -exec chmod 755 {} +
find "$folder" -exec touch -h -d "$stamp" {} +
rm -f "$zip"
find "$folder" | LC_ALL=C sort | TZ=UTC zip -q -X -@ "$zip"
