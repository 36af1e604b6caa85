// The page's whole contract with the native side: every property, signal and slot that the
// object "bridge" publishes on the web channel, in the order of its method table. Views reach
// the bridge only through the typed helpers of client.ts, which take their names and argument
// types from this table; a test compares it with the table printed by the native build
// (tools/bridge-table), so a member renamed or retyped on either side fails the tests.

export const bridgeTable = {
  properties: [
    { name: 'imageBaseUrl', type: 'QString', constant: true, notify: null },
    { name: 'theme', type: 'QString', constant: false, notify: 'themeChanged' },
    { name: 'lang', type: 'int', constant: true, notify: null },
  ],
  signals: [
    { name: 'navigate', params: [{ type: 'QString', name: 'route' }] },
    { name: 'featuredLoaded', params: [{ type: 'QString', name: 'featuredJson' }, { type: 'QString', name: 'carouselJson' }] },
    { name: 'failed', params: [{ type: 'QString', name: 'message' }] },
    {
      name: 'classifyFiltersLoaded',
      params: [
        { type: 'QString', name: 'categories' },
        { type: 'QString', name: 'languages' },
        { type: 'QString', name: 'emulators' },
      ],
    },
    { name: 'classifyLoaded', params: [{ type: 'QString', name: 'gamesJson' }, { type: 'int', name: 'total' }] },
    { name: 'gameInfoLoaded', params: [{ type: 'QString', name: 'gameJson' }] },
    { name: 'myGamesLoaded', params: [{ type: 'QString', name: 'gamesJson' }] },
    { name: 'myGameChanges', params: [{ type: 'QString', name: 'changesJson' }] },
    { name: 'settingsLoaded', params: [{ type: 'QString', name: 'json' }] },
    { name: 'emulatorsLoaded', params: [{ type: 'QString', name: 'json' }] },
    { name: 'modulesLoaded', params: [{ type: 'QString', name: 'json' }] },
    { name: 'downloadsLoaded', params: [{ type: 'QString', name: 'json' }] },
    { name: 'downloadsChanged', params: [] },
    { name: 'gamepadState', params: [{ type: 'QString', name: 'json' }] },
    { name: 'contactUsLoaded', params: [{ type: 'QString', name: 'json' }] },
    { name: 'feedbackResult', params: [{ type: 'bool', name: 'ok' }, { type: 'QString', name: 'message' }] },
    { name: 'downloadSourceReady', params: [{ type: 'QString', name: 'json' }] },
    { name: 'downloadStarted', params: [{ type: 'int', name: 'gameId' }] },
    { name: 'updateAvailable', params: [{ type: 'QString', name: 'json' }] },
    { name: 'maximizedChanged', params: [{ type: 'bool', name: 'maximized' }] },
    { name: 'themeChanged', params: [{ type: 'QString', name: 'theme' }] },
  ],
  slots: [
    { name: 'loadFeatured', returnType: 'void', params: [] },
    { name: 'showGameInfo', returnType: 'void', params: [{ type: 'int', name: 'gameId' }] },
    { name: 'openUrl', returnType: 'void', params: [{ type: 'QString', name: 'url' }] },
    { name: 'log', returnType: 'void', params: [{ type: 'QString', name: 'msg' }] },
    { name: 'copyText', returnType: 'void', params: [{ type: 'QString', name: 'text' }] },
    { name: 'loadContactUs', returnType: 'void', params: [] },
    {
      name: 'submitFeedback',
      returnType: 'void',
      params: [{ type: 'QString', name: 'desc' }, { type: 'QString', name: 'contact' }],
    },
    { name: 'minimizeWindow', returnType: 'void', params: [] },
    { name: 'toggleMaximizeWindow', returnType: 'void', params: [] },
    { name: 'closeWindow', returnType: 'void', params: [] },
    { name: 'startWindowDrag', returnType: 'void', params: [] },
    { name: 'isMaximized', returnType: 'bool', params: [] },
    { name: 'loadClassifyFilters', returnType: 'void', params: [] },
    {
      name: 'classifySearch',
      returnType: 'void',
      params: [
        { type: 'int', name: 'page' },
        { type: 'int', name: 'pageSize' },
        { type: 'QString', name: 'categoryId' },
        { type: 'QString', name: 'emulatorId' },
        { type: 'int', name: 'orderBy' },
        { type: 'QString', name: 'language' },
        { type: 'QString', name: 'keyword' },
      ],
    },
    { name: 'loadGameInfo', returnType: 'void', params: [{ type: 'int', name: 'gameId' }] },
    { name: 'loadMyGames', returnType: 'void', params: [] },
    { name: 'loadMyGameChanges', returnType: 'void', params: [{ type: 'int', name: 'revision' }] },
    { name: 'launchGame', returnType: 'void', params: [{ type: 'int', name: 'gameId' }] },
    { name: 'importGames', returnType: 'void', params: [] },
    { name: 'removeMyGame', returnType: 'void', params: [{ type: 'int', name: 'gameId' }] },
    { name: 'removeMyGames', returnType: 'void', params: [{ type: 'QVariantList', name: 'gameIds' }] },
    {
      name: 'renameMyGame',
      returnType: 'void',
      params: [{ type: 'int', name: 'gameId' }, { type: 'QString', name: 'name' }],
    },
    { name: 'openGameFolder', returnType: 'void', params: [{ type: 'int', name: 'gameId' }] },
    { name: 'loadSettings', returnType: 'void', params: [] },
    {
      name: 'setSettingBool',
      returnType: 'void',
      params: [{ type: 'QString', name: 'key' }, { type: 'bool', name: 'value' }],
    },
    {
      name: 'setSettingInt',
      returnType: 'void',
      params: [{ type: 'QString', name: 'key' }, { type: 'int', name: 'value' }],
    },
    { name: 'setTheme', returnType: 'void', params: [{ type: 'QString', name: 'theme' }] },
    { name: 'chooseRomPath', returnType: 'void', params: [] },
    { name: 'loadEmulators', returnType: 'void', params: [] },
    { name: 'loadModules', returnType: 'void', params: [] },
    { name: 'downloadEmulator', returnType: 'void', params: [{ type: 'int', name: 'emuType' }] },
    { name: 'openEmulatorSettings', returnType: 'void', params: [] },
    { name: 'installModule', returnType: 'void', params: [{ type: 'int', name: 'moduleId' }] },
    { name: 'loadDownloads', returnType: 'void', params: [] },
    { name: 'pauseDownload', returnType: 'void', params: [{ type: 'int', name: 'taskId' }] },
    { name: 'resumeDownload', returnType: 'void', params: [{ type: 'int', name: 'taskId' }] },
    { name: 'removeDownload', returnType: 'void', params: [{ type: 'int', name: 'taskId' }] },
    { name: 'pauseAllDownloads', returnType: 'void', params: [] },
    { name: 'resumeAllDownloads', returnType: 'void', params: [] },
    { name: 'startGamepadPolling', returnType: 'void', params: [] },
    { name: 'stopGamepadPolling', returnType: 'void', params: [] },
    { name: 'setGamepadIndex', returnType: 'void', params: [{ type: 'int', name: 'index' }] },
    { name: 'requestDownload', returnType: 'void', params: [{ type: 'int', name: 'gameId' }] },
    { name: 'confirmDownload', returnType: 'void', params: [] },
    { name: 'cancelDownload', returnType: 'void', params: [] },
    { name: 'checkForUpdate', returnType: 'void', params: [{ type: 'bool', name: 'force' }] },
    { name: 'skipUpdateVersion', returnType: 'void', params: [{ type: 'bool', name: 'skip' }] },
  ],
} as const;

/** The script type that a value of a native parameter type takes on the page. */
export type QtToTs<T> = T extends 'QString'
  ? string
  : T extends 'int'
    ? number
    : T extends 'bool'
      ? boolean
      : T extends 'QVariantList'
        ? unknown[]
        : T extends 'void'
          ? void
          : never;

type ParamTypes<P> = { -readonly [K in keyof P]: P[K] extends { readonly type: infer T } ? QtToTs<T> : never };

type SlotDef = (typeof bridgeTable.slots)[number];
type SignalDef = (typeof bridgeTable.signals)[number];

export type SlotName = SlotDef['name'];
export type SignalName = SignalDef['name'];
export type SlotArgs<N extends SlotName> = ParamTypes<Extract<SlotDef, { name: N }>['params']>;
export type SlotResult<N extends SlotName> = QtToTs<Extract<SlotDef, { name: N }>['returnType']>;
export type SignalArgs<N extends SignalName> = ParamTypes<Extract<SignalDef, { name: N }>['params']>;

/** A signal as the web channel's page library presents it. */
export interface ChannelSignal<A extends unknown[]> {
  connect(callback: (...args: A) => void): void;
  disconnect(callback: (...args: A) => void): void;
}

/** The bridge object as the web channel's page library builds it from the table above. */
export type Bridge = {
  readonly imageBaseUrl: string;
  readonly theme: string;
  readonly lang: number;
} & { [N in SlotName]: (...args: [...SlotArgs<N>, ((result: SlotResult<N>) => void)?]) => void } & {
  [N in SignalName]: ChannelSignal<SignalArgs<N>>;
};
