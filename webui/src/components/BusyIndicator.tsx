interface Props {
  text?: string;
  /** Minimum height of the block; 60 % of the window unless given. */
  minHeight?: string;
}

export function BusyIndicator({ text, minHeight = '60vh' }: Props) {
  return (
    <div className="busy" style={{ minHeight }} role="status">
      <div className="busy-ring" />
      {text ? <div className="busy-text">{text}</div> : null}
    </div>
  );
}
