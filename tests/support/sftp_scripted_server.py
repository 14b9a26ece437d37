#!/usr/bin/python3
"""A scripted SFTP server for the tests: password login with one fixed password, the local
file system served as it is ("." is the login directory), and scripted answers for chosen
paths that a real server would never give (any status code, packets too short to parse).

Prints the listening port as the first line of standard output; runs until terminated."""

import argparse
import json
import os
import socket
import sys
import threading
import time

import paramiko
from paramiko import sftp as sftp_codes
from paramiko.message import Message


def parse_rules(path):
    """Rules keyed by the path's bytes: "stat" answers, "opendir" statuses, "list" listings;
    and the server's failures: "refuse_connection" (the N-th connection, from 1, is closed at
    once), "fail_write_from" (writes at or past this offset fail), "fail_publish" (a rename of
    a temporary upload onto an existing file fails), "refuse_exclusive_open" and
    "write_delay_ms" (each write is acknowledged this late); "refuse_rename_onto" (renames
    onto these names are refused) and "fail_close_of" (closing a file of these names, or an
    upload's temporary file for one, answers a failure, after the file was closed), names as
    hexadecimal bytes."""
    with open(path, "r") as stream:
        raw = json.load(stream)
    rules = {kind: {bytes.fromhex(key): value for key, value in raw.get(kind, {}).items()}
             for kind in ("stat", "opendir", "list")}
    for key in ("refuse_connection", "fail_write_from", "fail_publish", "refuse_exclusive_open",
                "write_delay_ms"):
        rules[key] = raw.get(key)
    for key in ("refuse_rename_onto", "fail_close_of"):
        rules[key] = {bytes.fromhex(name) for name in raw.get(key, [])}
    return rules


def as_bytes(path):
    return path if isinstance(path, bytes) else path.encode("utf-8", "surrogateescape")


def scripted_attributes(record):
    attributes = paramiko.SFTPAttributes()
    attributes.filename = bytes.fromhex(record["name"])
    if "size" in record:
        attributes.st_size = record["size"]
    if "permissions" in record:
        attributes.st_mode = record["permissions"]
    if "mtime" in record:
        attributes.st_atime = record["mtime"]
        attributes.st_mtime = record["mtime"]
    return attributes


class Server(paramiko.ServerInterface):
    def __init__(self, password):
        self.password = password

    def get_allowed_auths(self, username):
        return "password"

    def check_auth_password(self, username, password):
        if password == self.password:
            return paramiko.AUTH_SUCCESSFUL
        return paramiko.AUTH_FAILED

    def check_channel_request(self, kind, chanid):
        if kind == "session":
            return paramiko.OPEN_SUCCEEDED
        return paramiko.OPEN_FAILED_ADMINISTRATIVELY_PROHIBITED


class WritableHandle(paramiko.SFTPHandle):
    rules = {}

    def write(self, offset, data):
        delay = self.rules.get("write_delay_ms")
        if delay:
            time.sleep(delay / 1000.0)
        limit = self.rules.get("fail_write_from")
        if limit is not None and offset + len(data) > limit:
            return paramiko.SFTP_FAILURE
        return super().write(offset, data)


class FileSystem(paramiko.SFTPServerInterface):
    login_directory = "/"
    rules = {}

    def _local(self, path):
        if isinstance(path, bytes):
            path = os.fsdecode(path)
        if not path.startswith("/"):
            path = os.path.join(self.login_directory, path)
        return os.path.normpath(path)

    def canonicalize(self, path):
        return os.path.realpath(self._local(path))

    def stat(self, path):
        try:
            return paramiko.SFTPAttributes.from_stat(os.stat(self._local(path)))
        except OSError as error:
            return paramiko.SFTPServer.convert_errno(error.errno)

    def lstat(self, path):
        try:
            return paramiko.SFTPAttributes.from_stat(os.lstat(self._local(path)))
        except OSError as error:
            return paramiko.SFTPServer.convert_errno(error.errno)

    def open(self, path, flags, attr):
        if flags & os.O_EXCL and self.rules.get("refuse_exclusive_open"):
            return paramiko.SFTP_PERMISSION_DENIED
        mode = attr.st_mode if attr is not None and attr.st_mode is not None else 0o644
        try:
            fd = os.open(self._local(path), flags | os.O_CLOEXEC, mode & 0o7777)
        except OSError as error:
            return paramiko.SFTPServer.convert_errno(error.errno)
        access = flags & (os.O_RDONLY | os.O_WRONLY | os.O_RDWR)
        mode_text = {os.O_RDONLY: "rb", os.O_WRONLY: "wb", os.O_RDWR: "r+b"}[access]
        handle = WritableHandle(flags)
        handle.name = os.path.basename(as_bytes(path))
        stream = os.fdopen(fd, mode_text)
        if access != os.O_WRONLY:
            handle.readfile = stream
        if access != os.O_RDONLY:
            handle.writefile = stream
        return handle

    def remove(self, path):
        try:
            os.remove(self._local(path))
        except OSError as error:
            return paramiko.SFTPServer.convert_errno(error.errno)
        return paramiko.SFTP_OK

    def rename(self, oldpath, newpath):
        # As OpenSSH: a link and an unlink, so an existing name is never replaced.
        old, new = self._local(oldpath), self._local(newpath)
        if os.path.basename(as_bytes(newpath)) in self.rules["refuse_rename_onto"]:
            return paramiko.SFTP_PERMISSION_DENIED
        if (self.rules.get("fail_publish") and b".tarvik-upload-" in as_bytes(oldpath)
                and any(b".tarvik-replaced-" in name for name in map(os.fsencode, os.listdir(os.path.dirname(new))))):
            return paramiko.SFTP_PERMISSION_DENIED
        try:
            os.link(old, new)
            os.unlink(old)
        except OSError as error:
            return paramiko.SFTPServer.convert_errno(error.errno)
        return paramiko.SFTP_OK

    def mkdir(self, path, attr):
        try:
            os.mkdir(self._local(path))
        except OSError as error:
            return paramiko.SFTPServer.convert_errno(error.errno)
        return paramiko.SFTP_OK

    def rmdir(self, path):
        try:
            os.rmdir(self._local(path))
        except OSError as error:
            return paramiko.SFTPServer.convert_errno(error.errno)
        return paramiko.SFTP_OK

    def list_folder(self, path):
        listing = self.rules["list"].get(as_bytes(path))
        if listing is not None:
            return [scripted_attributes(record) for record in listing]
        local = self._local(path)
        try:
            names = os.listdir(local)
        except OSError as error:
            return paramiko.SFTPServer.convert_errno(error.errno)
        entries = []
        for name in names:
            attributes = paramiko.SFTPAttributes.from_stat(os.lstat(os.path.join(local, name)))
            attributes.filename = name
            entries.append(attributes)
        return entries


class ScriptedSftp(paramiko.SFTPServer):
    rules = {}

    def _send_status(self, request_number, code, desc=None):
        # Codes outside the protocol's table have no text of their own.
        if desc is None and not 0 <= code < len(sftp_codes.SFTP_DESC):
            desc = "scripted status"
        return super()._send_status(request_number, code, desc)

    def _process(self, t, request_number, msg):
        if t == sftp_codes.CMD_CLOSE:
            start = msg.packet.tell()
            key = msg.get_binary()
            msg.packet.seek(start)
            handle = self.file_table.get(key)
            # An upload's temporary file counts under the name it is published as.
            name = getattr(handle, "name", None)
            if name is not None:
                name = name.split(b".tarvik-upload-")[0]
            if handle is not None and name in self.rules["fail_close_of"]:
                handle.close()
                del self.file_table[key]
                self._send_status(request_number, paramiko.SFTP_FAILURE)
                return
        if t == sftp_codes.CMD_OPENDIR:
            start = msg.packet.tell()
            path = msg.get_string()
            msg.packet.seek(start)
            status = self.rules["opendir"].get(path)
            if status is not None:
                self._send_status(request_number, int(status))
                return
        if t in (sftp_codes.CMD_STAT, sftp_codes.CMD_LSTAT):
            start = msg.packet.tell()
            path = msg.get_string()
            msg.packet.seek(start)
            answer = self.rules["stat"].get(path)
            if answer == "short":
                reply = Message()
                reply.add_int(request_number)
                self._send_packet(sftp_codes.CMD_ATTRS, reply)
                return
            if answer is not None:
                self._send_status(request_number, int(answer))
                return
        return super()._process(t, request_number, msg)


def serve(connection, host_key, password):
    transport = paramiko.Transport(connection)
    transport.add_server_key(host_key)
    transport.set_subsystem_handler("sftp", ScriptedSftp, FileSystem)
    try:
        transport.start_server(server=Server(password))
        while transport.is_active():
            transport.join(1.0)
    except Exception as error:  # one broken client must not stop the server
        print("client failed:", error, file=sys.stderr)
    finally:
        transport.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host-key", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--login-directory", required=True)
    parser.add_argument("--rules", required=True)
    arguments = parser.parse_args()

    host_key = paramiko.Ed25519Key.from_private_key_file(arguments.host_key)
    FileSystem.login_directory = os.path.realpath(arguments.login_directory)
    ScriptedSftp.rules = FileSystem.rules = WritableHandle.rules = parse_rules(arguments.rules)

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    sys.stdout.write("%d\n" % listener.getsockname()[1])
    sys.stdout.flush()
    sys.stdout.close()
    accepted = 0
    while True:
        connection, _ = listener.accept()
        accepted += 1
        if accepted == FileSystem.rules.get("refuse_connection"):
            connection.close()
            continue
        threading.Thread(target=serve, args=(connection, host_key, arguments.password), daemon=True).start()


if __name__ == "__main__":
    main()
