#!/bin/sh
# make-demo-packages.sh <folder> [make-pe-fixture]
#
# Makes a few setup packages of the family in <folder>, for the demo control-panel
# server (democp --folder <folder>). Each package is a zip archive named like the
# family's setup programs (qcrsetup.exe, ...) and holds a setup.exe that installs the
# product the way the installer runs a setup:
#   setup.exe /RUN=false [/NOCANCEL /SILENT] [/MERGETASKS="!fbserver"] /DIR="<family folder>"
# It copies the product's executable, a small Windows program whose version resource
# carries the package's version, into <family folder>/<install folder>/, and records the
# uninstall entry with "DisplayVersion" in the registry store ($NUVATO_REGISTRY, which
# the installer sets for every setup it starts). The product without an executable
# (Online Business Centre) is known by that entry alone.
#
# Beside each package a "<name>.version" file tells democp the version it offers.
# make-pe-fixture (tools/pefixture) is looked up on PATH unless given.
set -eu

if [ $# -lt 1 ]; then
  echo "usage: $0 <folder> [make-pe-fixture]" >&2
  exit 64
fi
out=$1
pefixture=${2:-make-pe-fixture}
command -v "$pefixture" >/dev/null 2>&1 || { echo "$0: $pefixture not found (build tools/pefixture)" >&2; exit 1; }
command -v zip >/dev/null 2>&1 || { echo "$0: zip not found (apt-get install zip)" >&2; exit 1; }
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# package <code> <install folder> <executable or -> <display name> <version>
package() {
  code=$1 folder=$2 exe=$3 name=$4 version=$5
  setup=$(printf '%s' "$code" | tr 'A-Z' 'a-z')setup
  stage=$work/$setup
  mkdir -p "$stage"
  if [ "$exe" != "-" ]; then
    "$pefixture" "$stage/$exe" "ProductVersion=$version" "FileVersion=$version" "ProductName=$name"
  fi
  cat > "$stage/setup.exe" <<SETUP
#!/bin/sh
# Demo setup of Nuvato $name $version.
set -eu
dir=
for arg in "\$@"; do
  case "\$arg" in
    /DIR=*) dir=\${arg#/DIR=} ;;
  esac
done
case "\$dir" in
  ""|?:\\\\*) echo "setup: /DIR= must name the family's folder on this computer (got '\$dir')" >&2; exit 2 ;;
esac
dir=\${dir%/}
here=\$(cd "\$(dirname "\$0")" && pwd)
if [ "$exe" != "-" ]; then
  mkdir -p "\$dir/$folder"
  cp "\$here/$exe" "\$dir/$folder/$exe"
fi
if [ -n "\${NUVATO_REGISTRY:-}" ]; then
  key="\$NUVATO_REGISTRY/HKEY_LOCAL_MACHINE/SOFTWARE/Microsoft/Windows/CurrentVersion/Uninstall/VELMORAN Nuvato $name 9_is1"
  mkdir -p "\$key"
  printf '%s' "$version" > "\$key/DisplayVersion.value"
fi
echo "Nuvato $name $version installed into \$dir"
SETUP
  chmod 755 "$stage/setup.exe"
  rm -f "$out/$setup.exe"
  (cd "$stage" && zip -q -X "$out/$setup.exe" ./*)
  printf '%s\n' "$version" > "$out/$setup.version"
  echo "$out/$setup.exe: $name $version"
}

package QCR Erp nerpapp.exe "ERP" 26.03.01
package QDM StoreAutomation ncashregister.exe "Cash Register Automation" 26.02.05
package QLM NOnlineBC - "Online Business Centre" 26.04.01
