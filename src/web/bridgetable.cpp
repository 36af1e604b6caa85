/*
 * Walks a QMetaObject and writes its web-channel surface as compact JSON text. ordered_json keeps
 * every key in insertion order instead of sorting it, which gives the fixed key order the table
 * format needs.
 */
#include "web/bridgetable.h"

#include "web/appbridge.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaProperty>
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

// names.value(i) yields an empty name instead of reading past the end when fewer names than types
// are recorded.
Json paramsOf(const QMetaMethod &method)
{
    Json params = Json::array();
    const QList<QByteArray> types = method.parameterTypes();
    const QList<QByteArray> names = method.parameterNames();
    for (qsizetype i = 0; i < types.size(); ++i)
        params.push_back({{"type", types[i].toStdString()}, {"name", names.value(i).toStdString()}});
    return params;
}

} // namespace

std::string bridgeChannelTable(const QMetaObject &meta)
{
    Json properties = Json::array();
    // Starting at the offsets skips every property and method declared by base classes, QObject
    // included.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty p = meta.property(i);
        properties.push_back({{"name", p.name()},
                              {"type", p.typeName()},
                              {"constant", p.isConstant()},
                              {"notify", p.hasNotifySignal() ? Json(p.notifySignal().name().toStdString())
                                                             : Json(nullptr)}});
    }
    Json signalList = Json::array();
    Json slotList = Json::array();
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod m = meta.method(i);
        // Any public method that is not a signal is listed as a slot, which covers public slots
        // and Q_INVOKABLE methods alike; private and protected ones are dropped.
        if (m.methodType() == QMetaMethod::Signal)
            signalList.push_back({{"name", m.name().toStdString()}, {"params", paramsOf(m)}});
        else if (m.access() == QMetaMethod::Public)
            slotList.push_back(
                {{"name", m.name().toStdString()}, {"returnType", m.typeName()}, {"params", paramsOf(m)}});
    }
    Json table;
    table["properties"] = properties;
    table["signals"] = signalList;
    table["slots"] = slotList;
    return table.dump();
}

std::string bridgeChannelTable()
{
    return bridgeChannelTable(AppBridge::staticMetaObject);
}
