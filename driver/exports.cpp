// The C exports: each forwards to the one driver object.
#include "snpxdriver.h"
#include "vantrel.h"

#include "addresstext.h"

namespace {
// Constructed at load, destroyed at unload.
Vantrel driver;
} // namespace

SNPX_EXPORT ComInfo *SNPX_CALL SetComInfo(ComInfo *info)
{
    return driver.setComInfo(info);
}

SNPX_EXPORT int SNPX_CALL RegistCallBackFuncIntf(NotifyCallback callback, int context)
{
    return driver.registCallBackFuncIntf(callback, context);
}

// Leaves the driver alone and hands the third argument back.
SNPX_EXPORT int SNPX_CALL FlashLocalRegister(int, int, int c)
{
    return c;
}

// Uses the same address parser as the register exports, which treat a negative index as unusable.
SNPX_EXPORT int SNPX_CALL PLCAddressChangeIntef(int, QString addressText)
{
    return addressIndex(addressText);
}

// A constant; the driver's state plays no part in it.
SNPX_EXPORT int SNPX_CALL QueryFinishFlag()
{
    return 1;
}

SNPX_EXPORT SendFrame *SNPX_CALL ComCommunication()
{
    return driver.comCommunication();
}

SNPX_EXPORT PlcVar *SNPX_CALL DataCom(QByteArray *reply, int length)
{
    return driver.dataCom(reply, length);
}

// Returns the length of the plan, so a refused request shows as a size that did not grow.
SNPX_EXPORT int SNPX_CALL AddListReadVar(PlcVar *request)
{
    return driver.addListReadVar(request);
}

SNPX_EXPORT int SNPX_CALL ReCreatReadVarList(QList<ReadItem *> *items)
{
    return driver.reCreatReadVarList(items);
}

SNPX_EXPORT int SNPX_CALL AddListWriteVar(PlcVar *request, int force)
{
    return driver.addListWriteVar(request, force);
}

SNPX_EXPORT int SNPX_CALL AddListOnceReadVar(PlcVar *request, int direct)
{
    return driver.addListOnceReadVar(request, direct);
}

// The first and fourth arguments are ignored. With multiStation set the result is still 1, but
// *values is left as it was.
SNPX_EXPORT int SNPX_CALL GetRegisterData(int, int memType, QString addressText, int, QByteArray *values, int count)
{
    return driver.getRegisterData(memType, addressText, values, count);
}

// `station` counts only while multiStation is set; otherwise the write goes to defaultStation.
SNPX_EXPORT int SNPX_CALL SetRegisterData(QString text, int memType, QString addressText, int station,
                                          QByteArray *values, int count, int hostId0, int hostId1)
{
    return driver.setRegisterData(text, memType, addressText, station, values, count, hostId0, hostId1);
}
