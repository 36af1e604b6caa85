// The game cards of the catalogue views: a cover with the platform badge, the name and the
// category and size line.

import { cssUrl, formatMegabytes } from '../bridge/format';
import { Icon } from '../components/Icon';
import { categoryLine, gameIdOf, ratingText, textOf, type GameRecord } from './records';
import '../styles/catalogue.css';

/** A picture as a covering background; an empty address leaves the tile in its own colour. */
export function Picture({ address, className }: { address: string; className: string }) {
  return <div className={className} style={address ? { backgroundImage: cssUrl(address) } : undefined} />;
}

interface CoverCardProps {
  game: GameRecord;
  picture: string;
  onOpen: (gameId: string) => void;
  /** Place number shown at the top left (ranking lists). */
  place?: number;
  /** A "details" pill on hover and the rating on the right (classify). */
  detailed?: boolean;
  hoverText?: string;
}

/** A 3:4 cover card; clicking it opens the game. */
export function CoverCard({ game, picture, onOpen, place, detailed, hoverText }: CoverCardProps) {
  const rating = detailed ? ratingText(game.rating) : '';
  const platform = textOf(game.emulatorshortname);
  return (
    <button type="button" className="cover-card" data-testid="game-card" data-gameid={gameIdOf(game)} onClick={() => onOpen(gameIdOf(game))}>
      <div className="cover-frame lift-card">
        <Picture address={picture} className="cover-picture" />
        {place !== undefined ? <span className="place-badge">{place}</span> : null}
        {platform ? <span className="platform-badge">{platform}</span> : null}
        {detailed && hoverText ? (
          <div className="cover-hover">
            <span className="cover-pill">{hoverText}</span>
          </div>
        ) : null}
      </div>
      <div className="card-text">
        <div className="card-main">
          <div className="card-name" title={textOf(game.gamename)}>
            {textOf(game.gamename)}
          </div>
          <div className="card-line">{categoryLine(textOf(game.categoryshortname), formatMegabytes(game.size))}</div>
        </div>
        {rating ? (
          <span className="card-rating">
            <Icon name="star" size={14} filled className="star-icon" />
            {rating}
          </span>
        ) : null}
      </div>
    </button>
  );
}
