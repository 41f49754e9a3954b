/*
 * Times libmodbus register reads over a pty pair, with a slave thread answering at one end while
 * the calling thread polls from the other. The clock's CPU time and call counts are per thread, so
 * the slave's work stays out of them.
 */
#include "modbuspeer.h"

#include "floorline.h"

#include <modbus.h>

#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The contexts get their descriptors from us: the device name is never opened.
modbus_t *rtuContext(int fd)
{
    modbus_t *ctx = modbus_new_rtu("/dev/null", 19200, 'O', 8, 1);
    if (!ctx)
        return nullptr;
    modbus_set_slave(ctx, 1);
    modbus_set_socket(ctx, fd);
    // One second and no microseconds: a lost reply fails the read instead of blocking it.
    modbus_set_response_timeout(ctx, 1, 0);
    return ctx;
}

} // namespace

bool runModbus(const char *kind, int transactions, int registers, Span *out)
{
    int responder = -1;
    int device = -1;
    if (!openRawPty(&responder, &device))
        return false;
    modbus_t *slave = rtuContext(responder);
    modbus_t *master = rtuContext(device);
    modbus_mapping_t *map = modbus_mapping_new(0, 0, registers, 0);
    if (!slave || !master || !map)
        return false;
    for (int i = 0; i < registers; ++i)
        map->tab_registers[i] = uint16_t(100 + i);
    std::thread peer([=] {
        std::vector<uint8_t> query(MODBUS_RTU_MAX_ADU_LENGTH);
        // Ends when the master closes its end (the receive fails).
        for (;;) {
            const int n = modbus_receive(slave, query.data());
            // Zero means a request to be ignored, such as one for another slave, so the loop goes
            // on.
            if (n > 0)
                modbus_reply(slave, query.data(), n, map);
            else if (n < 0)
                break;
        }
    });
    std::vector<uint16_t> values(static_cast<size_t>(registers));
    MasterClock clock(kind);
    clock.begin();
    int done = 0;
    // The first failed or short read ends the run, so done counts good reads only.
    while (done < transactions && modbus_read_registers(master, 0, registers, values.data()) == registers)
        ++done;
    *out = clock.end(done);
    // Must precede the join, since this close is what ends the peer's loop.
    close(device);
    peer.join();
    close(responder);
    modbus_free(master);
    modbus_free(slave);
    modbus_mapping_free(map);
    return done == transactions;
}
