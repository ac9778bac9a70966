#!/usr/bin/env bash
# The page's audit by Lighthouse (12.2.3, from npm as tests/web/audit/package-lock.json
# pins it) with Debian's chromium, on a phone and on a desktop: prints the four scores
# of each and fails when accessibility, best practices or SEO is below 95. Performance
# depends on the machine's load: it is measured, not held to a figure (docs/speed.md).
#
#   scripts/audit-web.sh [SITE]      (default: the site scripts/build-web.sh builds in
#                                     build-web-audit beside the sources)
#
# The reports stay in build-web-audit/lighthouse-{mobile,desktop}.json.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$root/build-web-audit"
"$root/scripts/deps.sh" web
mkdir -p "$dir/node"
cp "$root/tests/web/audit/package.json" "$root/tests/web/audit/package-lock.json" "$dir/node/"
(cd "$dir/node" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
site="${1:-}"
[ -n "$site" ] || site="$("$root/scripts/build-web.sh" "$dir/web")"

node "$root/scripts/serve-web.js" "$site" >"$dir/server.txt" &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq 100); do grep -q 'http://' "$dir/server.txt" 2>/dev/null && break; sleep 0.1; done
address="$(grep -o 'http://[^ ]*' "$dir/server.txt")index.html"

for form in mobile desktop; do
  preset=()
  [ "$form" = desktop ] && preset=(--preset=desktop)
  CHROME_PATH="$(command -v chromium)" "$dir/node/node_modules/.bin/lighthouse" "$address" "${preset[@]}" --quiet \
    --chrome-flags="--headless=new --no-sandbox" --output=json --output-path="$dir/lighthouse-$form.json"
done
node - "$dir" <<'SCORES'
const [dir] = process.argv.slice(2);
let failed = false;
for (const form of ['mobile', 'desktop']) {
  const report = require(`${dir}/lighthouse-${form}.json`);
  const scores = Object.values(report.categories).map((c) => [c.id, Math.round(c.score * 100)]);
  console.log(`${form}: ${scores.map(([id, score]) => `${id} ${score}`).join(', ')}`);
  for (const [id, score] of scores) {
    if (id !== 'performance' && score < 95) {
      failed = true;
      for (const ref of report.categories[id].auditRefs) {
        const audit = report.audits[ref.id];
        if (ref.weight > 0 && audit.score !== null && audit.score < 1) console.log(`  ${id}: ${audit.title}`);
      }
    }
  }
}
process.exit(failed ? 1 : 0);
SCORES
