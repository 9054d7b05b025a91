-- A small history for the report's golden texts: two copydrill sessions on two days (the
-- second killed mid-round: its round has no results and its last character no answer) and two
-- grouptrainer sessions. Only the columns the report reads are filled in for the characters.
INSERT INTO sessions (id, program, version, started_at) VALUES
  (1, 'copydrill', '0.1.0', '2026-12-20 09:00:00.000'),
  (2, 'copydrill', '0.1.0', '2026-12-21 18:30:00.000'),
  (3, 'grouptrainer', '0.1.0', '2026-12-20 20:00:00.000'),
  (4, 'grouptrainer', '0.1.0', '2026-12-21 07:00:00.000');

INSERT INTO rounds (id, session_id, number, started_at, started_ms, speed, tempo,
                    character_count, good_count, bad_count, reaction_factor, rating) VALUES
  (1, 1, 1, '2026-12-20 09:00:10.000', 10000, 15, 135, 4, 3, 3, 268.75, 'KEEP PRACTICING!'),
  (2, 1, 2, '2026-12-20 09:01:00.000', 60000, 20, 180, 3, 3, 1, 193.33, 'VERY GOOD!'),
  (3, 2, 1, '2026-12-21 18:30:05.000', 5000, 20, 180, 5, NULL, NULL, NULL, NULL);

INSERT INTO characters (round_id, number, character, first_try, wrong_count, repeats, outcome,
                        passes) VALUES
  (1, 1, 'E', 'good', 0, 0, 'answered', 45),
  (1, 2, 'Q', 'wrong', 2, 0, 'answered', 310),
  (1, 3, 'K', 'good', 0, 1, 'answered', 220),
  (1, 4, 'Q', 'skip', 0, 0, 'skipped', 500),
  (2, 1, 'E', 'good', 0, 0, 'answered', 30),
  (2, 2, 'K', 'good', 0, 0, 'answered', 150),
  (2, 3, '5', 'wrong', 1, 0, 'answered', 400),
  (3, 1, 'Q', 'good', 0, 0, 'answered', 260),
  (3, 2, 'E', 'good', 0, 0, 'answered', 35),
  (3, 3, 'K', 'wrong', 1, 0, 'answered', 300),
  (3, 4, '5', NULL, 0, 1, NULL, NULL);

INSERT INTO trainer_settings (id, session_id, change, started_at, started_ms, ended_ms, mode,
                              wpm_rate, char_rate, frequency, group_number,
                              previous_groups) VALUES
  (1, 3, 'start', '2026-12-20 20:00:00.000', 0, 60000, 'learn', 13, 18, 700, 1, 0),
  (2, 3, 'mode', '2026-12-20 20:01:00.000', 60000, 660000, 'practice', 13, 18, 700, 1, 0),
  (3, 3, 'group', '2026-12-20 20:11:00.000', 660000, 960000, 'practice', 13, 18, 700, 3, 0),
  (4, 4, 'start', '2026-12-21 07:00:00.000', 0, 300000, 'practice', 15, 20, 600, 3, 1);

INSERT INTO trainer_characters (setting_id, at_ms, kind, character) VALUES
  (1, 10000, 'typed', 'E'), (1, 20000, 'typed', 'J'), (1, 30000, 'typed', 'I'),
  (2, 61000, 'sent', 'E'), (2, 62000, 'sent', 'Q'), (2, 63000, 'sent', 'J'),
  (2, 64000, 'sent', 'I'),
  (3, 661000, 'sent', 'R'), (3, 662000, 'sent', 'S'),
  (4, 1000, 'sent', ','), (4, 2000, 'sent', 'C'), (4, 3000, 'sent', 'O');
