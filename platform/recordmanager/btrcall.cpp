/*
 * Exports the three C entry points, each forwarding its arguments unchanged to the single
 * RecordManager::Engine instance and returning its status. BTRCALL passes a null client id, and
 * BTRCALLBACK passes the caller's client id, which may itself be null.
 */
#include "platform/recordmanager/btrcall.h"

#include "platform/recordmanager/engine.h"

extern "C" {

int16_t BTRCALL(uint16_t operation, void *posBlock, void *dataBuffer, uint32_t *dataLength,
                void *keyBuffer, uint8_t keyLength, int8_t keyNumber)
{
    return RecordManager::Engine::instance().call(operation, posBlock, dataBuffer, dataLength,
                                                  keyBuffer, keyLength, keyNumber, nullptr);
}

int16_t BTRCALLID(uint16_t operation, void *posBlock, void *dataBuffer, uint32_t *dataLength,
                  void *keyBuffer, uint8_t keyLength, int8_t keyNumber, void *clientId)
{
    return RecordManager::Engine::instance().call(operation, posBlock, dataBuffer, dataLength,
                                                  keyBuffer, keyLength, keyNumber, clientId);
}

// The second parameter is unnamed and is not passed on to the engine.
int16_t BTRCALLBACK(uint16_t action, uint16_t, BTRCALLBACKFUNC callback,
                    BTRCALLBACKFUNC *previous, void *userData, void **previousUserData,
                    void *clientId)
{
    return RecordManager::Engine::instance().setCallback(action, callback, previous, userData,
                                                         previousUserData, clientId);
}
}
