#!/usr/bin/python3
"""A plant's Modbus client (pymodbus) for the end-to-end tests of the server.

  modbus_client.py read PORT
      reads every input and holding register once, tries a write and a read
      beyond the map, and prints what it got as one JSON object.
  modbus_client.py poll PORT CLIENTS SECONDS HZ
      CLIENTS connections, each reading every input register HZ times a
      second for SECONDS, and prints per client its reads, its failures, the
      frame counters it saw first and last and its slowest answer, in ms.
"""
import json
import sys
import threading
import time

from pymodbus.client import ModbusTcpClient

COUNT = 27
COUNTER = 20


def client(port):
    c = ModbusTcpClient("127.0.0.1", port=port, timeout=3)
    if not c.connect():
        raise SystemExit("cannot connect to 127.0.0.1:%d" % port)
    return c


def exception_code(response):
    return getattr(response, "exception_code", None) if response.isError() else None


def read_once(port):
    c = client(port)
    inputs = c.read_input_registers(0, COUNT, slave=1)
    holding = c.read_holding_registers(0, COUNT, slave=1)
    write = c.write_register(22, 9, slave=1)
    writes = c.write_registers(0, [1, 2, 3], slave=1)
    beyond = c.read_input_registers(COUNT - 1, 2, slave=1)
    after = c.read_input_registers(0, COUNT, slave=1)
    c.close()
    print(json.dumps({
        "input": inputs.registers,
        "holding": holding.registers,
        "write_exception": exception_code(write),
        "writes_exception": exception_code(writes),
        "beyond_exception": exception_code(beyond),
        "after": after.registers,
    }))


def poll(port, clients, seconds, hz):
    results = [None] * clients
    connections = [client(port) for _ in range(clients)]
    start = time.monotonic() + 0.2

    def run(i):
        c = connections[i]
        reads = failures = 0
        first = last = None
        slowest = 0.0
        k = 0
        while True:
            due = start + k / hz
            if due > start + seconds:
                break
            time.sleep(max(0.0, due - time.monotonic()))
            t = time.monotonic()
            r = c.read_input_registers(0, COUNT, slave=1)
            slowest = max(slowest, (time.monotonic() - t) * 1000.0)
            if r.isError():
                failures += 1
            else:
                reads += 1
                n = r.registers[COUNTER] << 16 | r.registers[COUNTER + 1]
                first = n if first is None else first
                last = n
            k += 1
        c.close()
        results[i] = {"reads": reads, "failures": failures, "first": first, "last": last,
                      "slowest_ms": slowest}

    threads = [threading.Thread(target=run, args=(i,)) for i in range(clients)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    print(json.dumps(results))


if __name__ == "__main__":
    if sys.argv[1] == "read":
        read_once(int(sys.argv[2]))
    else:
        poll(int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5]))
