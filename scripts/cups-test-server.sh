#!/usr/bin/env bash
# A private CUPS server for the printing tests: its own configuration, spool and logs in one
# folder, listening only on a local socket there, with PostScript file queues whose output
# lands in DIR/out.
#
#   cups-test-server.sh start DIR    starts cupsd (pid in DIR/cupsd.pid), adds the queues
#   cups-test-server.sh stop DIR     stops that cupsd and removes DIR
#
# Clients reach it with CUPS_SERVER=DIR/cups.sock. Needs root (cupsd drops to user lp).
set -euo pipefail
cmd=${1:-}
dir=${2:-}
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }

stop() {
  if [ -f "$dir/cupsd.pid" ]; then
    pid=$(cat "$dir/cupsd.pid")
    if kill -0 "$pid" 2>/dev/null; then
      kill "$pid"
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    fi
  fi
  rm -rf "$dir"
}

case "$cmd" in
stop)
  stop
  exit 0
  ;;
start) ;;
*) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac

if [ "$(id -u)" -ne 0 ]; then
  echo "cups-test-server: not root, no private CUPS server" >&2
  exit 0
fi
[ -x /usr/sbin/cupsd ] || { echo "cups-test-server: cupsd is not installed" >&2; exit 1; }

stop
mkdir -p "$dir"/{spool,cache,state,logs,out,ppd}
dir=$(cd "$dir" && pwd)
chmod 755 "$dir"
chown lp:lp "$dir/out" "$dir/spool" "$dir/cache"
chmod 0777 "$dir/out"
# Filters run as lp and read the queues' PPD files from here: every folder on the way must
# let lp through.
if command -v runuser >/dev/null && ! runuser -u lp -- test -x "$dir/out"; then
  echo "cups-test-server: user lp cannot reach $dir; choose a folder whose parents are searchable" >&2
  exit 1
fi
cat >"$dir/cupsd.conf" <<CONF
Listen $dir/cups.sock
WebInterface No
LogLevel warn
PreserveJobFiles Yes
MaxLogSize 0
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
CONF
cat >"$dir/cups-files.conf" <<CONF
ServerRoot $dir
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/spool
AccessLog $dir/logs/access_log
ErrorLog $dir/logs/error_log
PageLog $dir/logs/page_log
FileDevice Yes
User lp
Group lp
SystemGroup root
CONF
/usr/sbin/cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" >"$dir/logs/cupsd.out" 2>&1 &
echo $! >"$dir/cupsd.pid"
export CUPS_SERVER=$dir/cups.sock
for _ in $(seq 100); do
  [ -S "$dir/cups.sock" ] && lpstat -r >/dev/null 2>&1 && break
  sleep 0.1
done
lpstat -r >/dev/null 2>&1 || { echo "cups-test-server: cupsd did not start" >&2; cat "$dir/logs/"* >&2; exit 1; }

# A PostScript queue (the default), a PDF queue whose output keeps the text, and one that
# refuses jobs. Each writes into DIR/out/QUEUE.prn (or the file named third).
add_queue() {
  lpadmin -p "$1" -E -v "file://$dir/out/${3:-$1}.prn" -m "$2" 2>"$dir/logs/lpadmin.out" \
    || { cat "$dir/logs/lpadmin.out" >&2; exit 1; }
}
add_queue vl3-laser drv:///sample.drv/generic.ppd
add_queue vl3-pdf lsb/usr/cupsfilters/Generic-PDF_Printer-PDF.ppd
add_queue vl3-refusing drv:///sample.drv/generic.ppd
# A name outside Big5: people must see it, and the server must get it, as it is.
add_queue "vl3-café" lsb/usr/cupsfilters/Generic-PDF_Printer-PDF.ppd vl3-cafe
lpadmin -d vl3-laser
cupsreject vl3-refusing

# An office laser with seven trays, duplex and custom sizes (tests/printing/server/data). Its
# filter records each job's options in DIR/out/QUEUE.log and keeps its PDF as
# DIR/out/QUEUE-JOB.pdf, so tests read what the driver was asked for, page by page. The
# same printer stopped, and one that takes a single kilobyte per user (its second job is
# refused).
mkdir -p "$dir/bin"
cat >"$dir/bin/vl3-record" <<FILTER
#!/bin/sh
# JOB USER TITLE COPIES OPTIONS [FILE]
printf 'job=%s copies=%s title=%s options=%s\n' "\$1" "\$4" "\$3" "\$5" >>"$dir/out/\$PRINTER.log"
cat "\${6:-/dev/stdin}" | tee "$dir/out/\$PRINTER-\$1.pdf"
FILTER
chmod 755 "$dir/bin" "$dir/bin/vl3-record"
sed "s|@FILTER@|$dir/bin/vl3-record|" "$(dirname "$0")/../tests/printing/server/data/vl3-trays.ppd" >"$dir/ppd/vl3-trays.ppd"
add_ppd_queue() {
  lpadmin -p "$1" -E -v "file://$dir/out/$1.prn" -P "$dir/ppd/vl3-trays.ppd" 2>"$dir/logs/lpadmin.out" \
    || { cat "$dir/logs/lpadmin.out" >&2; exit 1; }
}
add_ppd_queue vl3-trays
add_ppd_queue vl3-stopped
cupsdisable -r "Paper jam" vl3-stopped
add_ppd_queue vl3-quota
lpadmin -p vl3-quota -o job-k-limit=1 -o job-quota-period=86400
echo "$dir/cups.sock"
