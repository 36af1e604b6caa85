/*
 * Publishes the latest constructed hub in signalMgr; the destructor clears it only while it still
 * holds this hub.
 */
#include "app/signalmgr.h"

SignalMgr *signalMgr = nullptr;

SignalMgr::SignalMgr(QObject *parent) : QObject(parent)
{
    signalMgr = this;
}

SignalMgr::~SignalMgr()
{
    if (signalMgr == this)
        signalMgr = nullptr;
}
