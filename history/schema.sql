-- The learner's history, shared by copydrill, grouptrainer and senddrill.
--
-- Each "-- version N" section upgrades a database at version N - 1 to version N; the program
-- runs every section above the file's PRAGMA user_version, each in the same transaction as the
-- new user_version. Sections are never edited once released: a change is a new section.
--
-- Times: *_at columns are the wall clock when it happened, UTC as 'YYYY-MM-DD HH:MM:SS.SSS';
-- *_ms columns are machine time in milliseconds since the session began (virtual time in
-- headless runs; it stands still while a program is paused).

-- version 1
-- One run of a program.
CREATE TABLE sessions (
  id INTEGER PRIMARY KEY,
  program TEXT NOT NULL,           -- 'copydrill' or 'grouptrainer'
  version TEXT NOT NULL,           -- of the program
  started_at TEXT NOT NULL
);

-- A copydrill round. The results are NULL until the round ends.
CREATE TABLE rounds (
  id INTEGER PRIMARY KEY,
  session_id INTEGER NOT NULL REFERENCES sessions (id),
  number INTEGER NOT NULL,         -- in the session, from 1
  started_at TEXT NOT NULL,
  started_ms INTEGER NOT NULL,
  speed REAL NOT NULL,             -- words per minute as typed
  tempo REAL NOT NULL,             -- of the music strings: 9 x speed within 32 to 255
  character_count REAL NOT NULL,   -- characters asked for, as typed
  good_count REAL,
  bad_count REAL,
  reaction_factor REAL,
  rating TEXT
);
CREATE INDEX rounds_by_session ON rounds (session_id);

-- A character drilled in a round. The summary columns follow its keys as each is judged.
CREATE TABLE characters (
  id INTEGER PRIMARY KEY,
  round_id INTEGER NOT NULL REFERENCES rounds (id),
  number INTEGER NOT NULL,         -- place in the round, from 1
  character TEXT NOT NULL,
  first_try TEXT,                  -- 'good', 'wrong' or 'skip': the first answer; NULL before it
  wrong_count INTEGER NOT NULL DEFAULT 0,
  repeats INTEGER NOT NULL DEFAULT 0,   -- F9
  outcome TEXT,                    -- 'answered' or 'skipped'; NULL while it waits for an answer
  passes INTEGER                   -- answer passes of 10 ms to the good answer or the skip
);
CREATE INDEX characters_by_round ON characters (round_id);

-- Every key read for a character, in order. `code` is the character code (0 to 255), or 256 +
-- the scan code for a key without one (F9 is 323, F10 324). `pass` counts the answer passes
-- from the start of the character's sound, the pass that read the key included.
CREATE TABLE keys (
  character_id INTEGER NOT NULL REFERENCES characters (id),
  seq INTEGER NOT NULL,            -- from 1
  code INTEGER NOT NULL,
  pass INTEGER NOT NULL,
  judgement TEXT NOT NULL,         -- 'good', 'wrong', 'repeat', 'skip' or 'ignored'
  PRIMARY KEY (character_id, seq)
) WITHOUT ROWID;

-- version 2
-- A stretch of a grouptrainer session at one setting: it begins at the start of the loop or at
-- a change (`change` names it) and ends at the next one; ended_ms follows it as it goes.
CREATE TABLE trainer_settings (
  id INTEGER PRIMARY KEY,
  session_id INTEGER NOT NULL REFERENCES sessions (id),
  change TEXT NOT NULL,            -- 'start', 'wpm_rate', 'char_rate', 'frequency', 'group',
                                   -- 'previous_groups' or 'mode'
  started_at TEXT NOT NULL,
  started_ms INTEGER NOT NULL,
  ended_ms INTEGER NOT NULL,
  mode TEXT NOT NULL,              -- 'learn' or 'practice'
  wpm_rate INTEGER NOT NULL,
  char_rate INTEGER NOT NULL,
  frequency INTEGER NOT NULL,      -- Hz
  group_number INTEGER NOT NULL,   -- 1 to 8
  previous_groups INTEGER NOT NULL -- 1: practice draws from groups 1 to group_number
);
CREATE INDEX trainer_settings_by_session ON trainer_settings (session_id);

-- Every practice character sent and every character typed in learn mode.
CREATE TABLE trainer_characters (
  setting_id INTEGER NOT NULL REFERENCES trainer_settings (id),
  at_ms INTEGER NOT NULL,
  kind TEXT NOT NULL,              -- 'sent' or 'typed'
  character TEXT NOT NULL
);
CREATE INDEX trainer_characters_by_setting ON trainer_characters (setting_id);

-- version 3
-- A senddrill round: the speed, tone and key it was sent with, and what was to be sent. The
-- results are NULL until the round ends.
CREATE TABLE send_rounds (
  id INTEGER PRIMARY KEY,
  session_id INTEGER NOT NULL REFERENCES sessions (id),
  number INTEGER NOT NULL,         -- in the session, from 1
  started_at TEXT NOT NULL,
  started_ms INTEGER NOT NULL,
  wpm REAL NOT NULL,               -- the speed chosen, the sidetone's and the keyer's
  frequency INTEGER NOT NULL,      -- Hz
  key TEXT NOT NULL,               -- 'straight', 'iambic_a' or 'iambic_b'
  material TEXT NOT NULL,          -- what was to be sent: 'group 3', 'weakest', 'free'
  ended_ms INTEGER,
  sent_count INTEGER,              -- characters asked for
  right_count INTEGER,             -- of them, decoded as asked
  rating TEXT
);
CREATE INDEX send_rounds_by_session ON send_rounds (session_id);

-- Every character the learner sent, as the decoder read it.
CREATE TABLE sent_characters (
  id INTEGER PRIMARY KEY,
  round_id INTEGER NOT NULL REFERENCES send_rounds (id),
  number INTEGER NOT NULL,         -- in the round, from 1
  at_ms INTEGER NOT NULL,          -- its first mark began
  target TEXT,                     -- what was asked; NULL in free sending
  decoded TEXT NOT NULL,           -- what was read; '' for a pattern the decoder does not know
  pattern TEXT NOT NULL,           -- '.' and '-', as read
  space_before_ms REAL,            -- from the character before; NULL for the first of a line
  word_before INTEGER NOT NULL     -- 1: that space was read as a word space
);
CREATE INDEX sent_characters_by_round ON sent_characters (round_id);

-- Every mark of a character sent, in order, with the space after it inside the character.
CREATE TABLE sent_marks (
  character_id INTEGER NOT NULL REFERENCES sent_characters (id),
  seq INTEGER NOT NULL,            -- from 1
  mark_ms REAL NOT NULL,
  space_after_ms REAL,             -- to the next mark; NULL after the last
  PRIMARY KEY (character_id, seq)
) WITHOUT ROWID;
