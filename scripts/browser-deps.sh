#!/usr/bin/env bash
# What the browser tests need: Debian's chromium (through deps.sh), Node.js
# with npm (Debian's, unless a node is on PATH already), and playwright-core
# at the version pinned by tests/browser/package-lock.json, installed into
# tests/browser/node_modules. playwright-core downloads no browser: the tests
# drive the system's chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh browser

if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: nodejs npm"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends nodejs npm
  else
    echo "Node.js and npm are missing. Install them with:" >&2
    echo "  sudo apt-get install -y nodejs npm" >&2
    exit 1
  fi
fi

# Installed again only when the lock file changed since the last install.
modules=tests/browser/node_modules
if ! cmp -s tests/browser/package-lock.json "$modules/.package-lock.copy" 2>/dev/null; then
  (cd tests/browser && npm ci --no-audit --no-fund --loglevel=error)
  cp tests/browser/package-lock.json "$modules/.package-lock.copy"
fi
