#pragma once
// The bridge's channel table as the web channel publishes it: the properties, the signals and the
// public slots and invokable methods of AppBridge in declaration order, without QObject's own
// members. Printed by tools/bridge-table for the page, whose bridge client is checked against it.
//
// Format (compact JSON, keys in this order):
//   {"properties":[{"name":..,"type":..,"constant":bool,"notify":signal name or null},...],
//    "signals":[{"name":..,"params":[{"type":..,"name":..},...]},...],
//    "slots":[{"name":..,"returnType":..,"params":[...]},...]}

#include <string>

struct QMetaObject;

std::string bridgeChannelTable(const QMetaObject &meta);
// The table of AppBridge.
std::string bridgeChannelTable();
