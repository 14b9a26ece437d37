#!/bin/sh
# A stand-in curl for PATH: prints a progress bar as curl redraws it, carriage returns between
# the updates (FAKE_CURL_PROGRESS, printf format), on standard error, then lets the real curl
# (FAKE_CURL_REAL, default /usr/bin/curl) do the transfer without its own bar.
printf "${FAKE_CURL_PROGRESS:-  10.0%%\r  55.5%%\r}" >&2
exec "${FAKE_CURL_REAL:-/usr/bin/curl}" -sS "$@"
