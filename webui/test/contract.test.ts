import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { bridgeTable } from '../src/bridge/contract';

// The native build prints the bridge's channel table (tools/bridge-table); ctest hands its output
// to this test in LM_BRIDGE_TABLE_JSON. Names, order, parameter and return types must match.
interface NativeTable {
  properties: Array<{ name: string; type: string; constant: boolean; notify: string | null }>;
  signals: Array<{ name: string; params: Array<{ type: string; name: string }> }>;
  slots: Array<{ name: string; returnType: string; params: Array<{ type: string; name: string }> }>;
}

/** The script type a native type arrives as; anything else has no place in the contract. */
const scriptType: Record<string, string> = { QString: 'string', int: 'number', bool: 'boolean', QVariantList: 'array', void: 'void' };

const shape = (t: NativeTable | typeof bridgeTable) => ({
  properties: t.properties.map((p) => `${p.name}: ${scriptType[p.type] ?? p.type}${p.constant ? ' constant' : ''} notify ${p.notify}`),
  signals: t.signals.map((s) => `${s.name}(${s.params.map((p) => scriptType[p.type] ?? p.type).join(', ')})`),
  slots: t.slots.map((s) => `${scriptType[s.returnType] ?? s.returnType} ${s.name}(${s.params.map((p) => scriptType[p.type] ?? p.type).join(', ')})`),
});

describe('bridge contract', () => {
  it('declares 3 properties, 21 signals and 47 slots of types the page can take', () => {
    expect([bridgeTable.properties.length, bridgeTable.signals.length, bridgeTable.slots.length]).toEqual([3, 21, 47]);
    const names = [...bridgeTable.signals, ...bridgeTable.slots].map((m) => m.name);
    expect(new Set(names).size).toBe(names.length);
    const all = [
      ...bridgeTable.properties.map((p) => p.type),
      ...bridgeTable.signals.flatMap((s) => s.params.map((p) => p.type)),
      ...bridgeTable.slots.flatMap((s) => [s.returnType, ...s.params.map((p) => p.type)]),
    ];
    for (const type of all) expect(Object.keys(scriptType)).toContain(type);
  });

  const nativeFile = process.env.LM_BRIDGE_TABLE_JSON;
  it.runIf(Boolean(nativeFile))('matches the table of the native bridge', () => {
    const native = JSON.parse(readFileSync(nativeFile as string, 'utf8')) as NativeTable;
    expect(shape(bridgeTable)).toEqual(shape(native));
  });
});
