-- What a history at schema version 2 holds: the copydrill session of version 1, and a
-- grouptrainer session with a setting and its characters.
INSERT INTO sessions (id, program, version, started_at) VALUES
  (1, 'copydrill', '0.1.0', '2026-12-01 10:00:00.000'),
  (2, 'grouptrainer', '0.1.0', '2026-12-01 11:00:00.000');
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
INSERT INTO trainer_settings (id, session_id, change, started_at, started_ms, ended_ms, mode,
                              wpm_rate, char_rate, frequency, group_number, previous_groups) VALUES
  (1, 2, 'start', '2026-12-01 11:00:03.000', 3000, 63000, 'practice', 13, 18, 700, 3, 0);
INSERT INTO trainer_characters (setting_id, at_ms, kind, character) VALUES
  (1, 4000, 'sent', 'R'),
  (1, 4500, 'sent', 'C');
