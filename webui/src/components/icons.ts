// Line icons drawn on a 24 x 24 grid (stroked with the current text colour). Named after the
// Material Symbols they stand for, so a view names an icon the way a designer would.

export const icons = {
  search: 'M11 4a7 7 0 1 1 0 14a7 7 0 1 1 0-14zM16.2 16.2L21 21',
  close: 'M6 6l12 12M18 6L6 18',
  download: 'M12 4v11M7 10l5 5 5-5M5 20h14',
  play_arrow: 'M8 5.5v13l10.5-6.5z',
  pause: 'M8.5 5v14M15.5 5v14',
  delete: 'M4.5 7h15M9.5 7V4.5h5V7M6.5 7l1 13h9l1-13M10 11v5.5M14 11v5.5',
  folder: 'M3 6.5A1.5 1.5 0 0 1 4.5 5h4.8l2 2.2h8.2A1.5 1.5 0 0 1 21 8.7v9.8a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 3 18.5z',
  tune: 'M4 6.5h9M17 6.5h3M15 4.5v4M4 12h3M11 12h9M9 10v4M4 17.5h11M19 17.5h1M17 15.5v4',
  memory: 'M7 7h10v10H7zM10 10h4v4h-4zM9.5 3.5V7M14.5 3.5V7M9.5 17v3.5M14.5 17v3.5M3.5 9.5H7M3.5 14.5H7M17 9.5h3.5M17 14.5h3.5',
  extension:
    'M5 8.5h3.2a2.3 2.3 0 1 1 4.6 0H16v3.2a2.3 2.3 0 1 1 0 4.6V19.5h-3.2a2.3 2.3 0 1 0-4.6 0H5v-3.2a2.3 2.3 0 1 0 0-4.6z',
  info: 'M12 3a9 9 0 1 1 0 18a9 9 0 1 1 0-18zM12 11v5.5M12 7.6v.3',
  check_circle: 'M12 3a9 9 0 1 1 0 18a9 9 0 1 1 0-18zM8 12.3l2.8 2.8L16.2 9.5',
  check_box_outline_blank: 'M6 4.5h12A1.5 1.5 0 0 1 19.5 6v12a1.5 1.5 0 0 1-1.5 1.5H6A1.5 1.5 0 0 1 4.5 18V6A1.5 1.5 0 0 1 6 4.5z',
  chevron_left: 'M14.5 6l-6 6 6 6',
  chevron_right: 'M9.5 6l6 6-6 6',
  expand_more: 'M6 9.5l6 6 6-6',
  arrow_back: 'M19 12H5.5M11 6l-6 6 6 6',
  star: 'M12 3.5l2.6 5.4 5.9.8-4.3 4.1 1.1 5.9L12 16.9l-5.3 2.8 1.1-5.9-4.3-4.1 5.9-.8z',
  more_vert: 'M12 5.5v.01M12 12v.01M12 18.5v.01',
  sports_esports:
    'M7 7.5h10a4.5 4.5 0 0 1 4.4 5.4l-.8 4a2.3 2.3 0 0 1-4 1L14.8 15H9.2l-1.8 2.9a2.3 2.3 0 0 1-4-1l-.8-4A4.5 4.5 0 0 1 7 7.5zM8 10.3v3.4M6.3 12h3.4M15 11.5v.01M17.5 12.8v.01',
  rocket_launch:
    'M9.5 14.5l-2-2C9 7 12.5 4 19.8 4.2 20 11.5 17 15 11.5 16.5zM7.5 12.5H4l2.6-3.8h4M11.5 16.5V20l3.8-2.6v-4M6.5 16c-1.4.6-2.2 2.4-2.3 3.8 1.4-.1 3.2-.9 3.8-2.3',
  open_in_new: 'M14 4h6v6M20 4l-8.5 8.5M18.5 13.5v5a1.5 1.5 0 0 1-1.5 1.5H5.5A1.5 1.5 0 0 1 4 18.5V7a1.5 1.5 0 0 1 1.5-1.5h5',
  support_agent: 'M4.5 13v-1.5a7.5 7.5 0 0 1 15 0V13M4.5 13h2.5v5H4.5zM17 13h2.5v5H17zM19.5 18a3 3 0 0 1-3 3H13',
  devices: 'M4 5.5h12v9H4zM2.5 18h15M18.5 9h3v10h-3z',
  group: 'M9 5a3.5 3.5 0 1 1 0 7a3.5 3.5 0 1 1 0-7zM2.5 19.5c.5-3.3 3.2-5.5 6.5-5.5s6 2.2 6.5 5.5M16 5.3a3.3 3.3 0 0 1 0 6.4M18 14.3c2 .7 3.2 2.6 3.5 5.2',
  mail: 'M4 5.5h16A1.5 1.5 0 0 1 21.5 7v10a1.5 1.5 0 0 1-1.5 1.5H4A1.5 1.5 0 0 1 2.5 17V7A1.5 1.5 0 0 1 4 5.5zM3 6.5l9 6.5 9-6.5',
  public: 'M12 3a9 9 0 1 1 0 18a9 9 0 1 1 0-18zM3 12h18M12 3c2.5 2.6 3.7 5.6 3.7 9s-1.2 6.4-3.7 9c-2.5-2.6-3.7-5.6-3.7-9S9.5 5.6 12 3z',
  shield: 'M12 3l7.5 3v5.5c0 4.8-3.2 8.2-7.5 9.5-4.3-1.3-7.5-4.7-7.5-9.5V6z',
  videogame_asset: 'M4 7.5h16A1.5 1.5 0 0 1 21.5 9v6a1.5 1.5 0 0 1-1.5 1.5H4A1.5 1.5 0 0 1 2.5 15V9A1.5 1.5 0 0 1 4 7.5zM7.5 10v4M5.5 12h4M15 12.5v.01M18 11v.01',
  construction: 'M3.5 20.5l8-8M14 4.5l5.5 5.5M12.5 6l4-2.5 4 4-2.5 4M10 9l5 5M3 14l4 4',
  cloud_download: 'M7 18.5a4.5 4.5 0 0 1-.6-9 6 6 0 0 1 11.5 1.2A3.9 3.9 0 0 1 17.5 18.5M12 11.5v8M9 16.5l3 3 3-3',
  hourglass_top: 'M6.5 3.5h11M6.5 20.5h11M8 3.5v3l4 5.5 4-5.5v-3M8 20.5v-3l4-5.5 4 5.5v3M9.5 7h5',
  restart_alt: 'M5 12.5a7 7 0 1 0 2.2-5.1M4.5 4v4h4',
  settings:
    'M12 9a3 3 0 1 1 0 6a3 3 0 1 1 0-6zM10.3 3.5h3.4l.5 2.4 1.7 1 2.3-.8 1.7 2.9-1.8 1.6v2l1.8 1.6-1.7 2.9-2.3-.8-1.7 1-.5 2.4h-3.4l-.5-2.4-1.7-1-2.3.8-1.7-2.9 1.8-1.6v-2L4.1 9l1.7-2.9 2.3.8 1.7-1z',
  minimize: 'M6 12.5h12',
  maximize: 'M6.5 6.5h11v11h-11z',
  restore: 'M9 9h9.5v9.5H9zM6 15V6h9',
  sun: 'M12 8a4 4 0 1 1 0 8a4 4 0 1 1 0-8zM12 2.5v2M12 19.5v2M2.5 12h2M19.5 12h2M5.3 5.3l1.4 1.4M17.3 17.3l1.4 1.4M5.3 18.7l1.4-1.4M17.3 6.7l1.4-1.4',
  moon: 'M19.5 14.5A7.5 7.5 0 0 1 9.5 4.5a7.5 7.5 0 1 0 10 10z',
} as const;

export type IconName = keyof typeof icons;

// The side navigation's own hand-drawn icons.
export const navIcons = {
  home: 'M4 10.5L12 4l8 6.5M6 9v10.5h4.5V14h3v5.5H18V9',
  categories: 'M4.5 4.5h6v6h-6zM13.5 4.5h6v6h-6zM4.5 13.5h6v6h-6zM16.5 13.5a3 3 0 1 1 0 6a3 3 0 1 1 0-6z',
  mygames: 'M5 4.5h9.5l4.5 4.5v10.5H5zM14.5 4.5V9H19M10 12v5l4-2.5z',
  downloads: 'M12 3.5v11M7.5 10l4.5 4.5 4.5-4.5M4.5 16v3.5h15V16',
  gamepad: 'M7 8h10a4 4 0 0 1 4 4.8l-.7 3.6a2 2 0 0 1-3.5.9L15 15H9l-1.8 2.3a2 2 0 0 1-3.5-.9L3 12.8A4 4 0 0 1 7 8zM8 10.5v3M6.5 12h3M15.5 11v.01M17.5 13v.01',
  settings: icons.settings,
} as const;

export type NavIconName = keyof typeof navIcons;
