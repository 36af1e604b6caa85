import { icons, navIcons, type IconName, type NavIconName } from './icons';

interface Props {
  name: IconName;
  size?: number;
  className?: string;
  /** Filled shapes (a filled star or check) instead of outlines. */
  filled?: boolean;
}

function Svg({ d, size, className, filled }: { d: string; size: number; className?: string; filled?: boolean }) {
  return (
    <svg
      className={className ? `icon ${className}` : 'icon'}
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill={filled ? 'currentColor' : 'none'}
      stroke="currentColor"
      strokeWidth={1.8}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
    >
      <path d={d} />
    </svg>
  );
}

export function Icon({ name, size = 24, className, filled }: Props) {
  return <Svg d={icons[name]} size={size} className={className} filled={filled} />;
}

export function NavIcon({ name, size = 22 }: { name: NavIconName; size?: number }) {
  return <Svg d={navIcons[name]} size={size} />;
}
