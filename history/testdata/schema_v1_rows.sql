-- What a history at schema version 1 holds: a copydrill session with a round, its characters
-- and their keys.
INSERT INTO sessions (id, program, version, started_at) VALUES
  (1, 'copydrill', '0.1.0', '2026-12-01 10:00:00.000');
INSERT INTO rounds (id, session_id, number, started_at, started_ms, speed, tempo,
                    character_count, good_count, bad_count, reaction_factor, rating) VALUES
  (1, 1, 1, '2026-12-01 10:00:05.000', 5000, 12, 108, 2, 2, 1, 150.5, 'VERY GOOD!');
INSERT INTO characters (id, round_id, number, character, first_try, wrong_count, repeats,
                        outcome, passes) VALUES
  (1, 1, 1, 'A', 'good', 0, 0, 'answered', 80),
  (2, 1, 2, 'B', 'wrong', 1, 1, 'answered', 221);
INSERT INTO keys (character_id, seq, code, pass, judgement) VALUES
  (1, 1, 97, 80, 'good'),
  (2, 1, 323, 50, 'repeat'),
  (2, 2, 68, 120, 'wrong'),
  (2, 3, 66, 221, 'good');
