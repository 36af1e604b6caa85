// A picture from the image host that never shows the engine's broken-picture icon: without an
// address, or when the picture fails to load, it shows the covers' placeholder (a gamepad on a
// tinted tile) in its place.

import { useState } from 'react';
import { Icon } from './Icon';

interface Props {
  /** Picture address; "" for none. */
  src: string;
  /** Class of the picture and of its placeholder, which take the same place. */
  className?: string;
  /** Size of the placeholder's gamepad icon. */
  iconSize?: number;
  width?: number;
  height?: number;
}

export function PictureBox({ src, className, iconSize = 40, width, height }: Props) {
  // The address that failed; a new address gets its own try.
  const [failed, setFailed] = useState<string | null>(null);
  if (src === '' || failed === src) {
    return (
      <div className={className ? `picture-placeholder ${className}` : 'picture-placeholder'} data-testid="picture-placeholder">
        <Icon name="sports_esports" size={iconSize} />
      </div>
    );
  }
  return <img className={className} src={src} alt="" width={width} height={height} draggable={false} onError={() => setFailed(src)} />;
}
