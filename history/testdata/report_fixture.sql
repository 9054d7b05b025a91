-- A small history for the report's golden texts: five copydrill sessions and two grouptrainer
-- sessions. Only the columns the report reads are filled in for the characters, and only the
-- wrong keys are there.
--
-- copydrill: the last day practised is Monday 2026-12-21 (the last session was killed
-- mid-round: its round has no results and its last character no answer). The summary's four
-- weeks begin on 2026-11-24: the session of 2026-11-19 is only in the calendar and the tables.
-- The week of 2026-12-07 is practised on Tuesday and Thursday only. H is slow but right at the
-- first try in those four weeks; S is taken for H, Q for K and K for Q; the 4 typed for 5 is no
-- character drawn, so no confusion, and neither is the Enter.
INSERT INTO sessions (id, program, version, started_at) VALUES
  (1, 'copydrill', '0.1.0', '2026-11-19 19:00:00.000'),
  (2, 'copydrill', '0.1.0', '2026-12-08 19:00:00.000'),
  (3, 'copydrill', '0.1.0', '2026-12-10 19:00:00.000'),
  (4, 'copydrill', '0.1.0', '2026-12-20 09:00:00.000'),
  (5, 'copydrill', '0.1.0', '2026-12-21 18:30:00.000'),
  (6, 'grouptrainer', '0.1.0', '2026-12-20 20:00:00.000'),
  (7, 'grouptrainer', '0.1.0', '2026-12-21 07:00:00.000');

INSERT INTO rounds (id, session_id, number, started_at, started_ms, speed, tempo,
                    character_count, good_count, bad_count, reaction_factor, rating) VALUES
  (1, 1, 1, '2026-11-19 19:00:10.000', 10000, 20, 180, 2, 2, 1, 200, 'VERY GOOD!'),
  (2, 2, 1, '2026-12-08 19:00:10.000', 10000, 20, 180, 4, 4, 0, 170, 'EXCELLENT!'),
  (3, 3, 1, '2026-12-10 19:00:10.000', 10000, 20, 180, 3, 3, 1, 140, 'VERY GOOD!'),
  (4, 4, 1, '2026-12-20 09:00:10.000', 10000, 15, 135, 4, 3, 3, 268.75, 'KEEP PRACTICING!'),
  (5, 4, 2, '2026-12-20 09:01:00.000', 60000, 20, 180, 3, 3, 1, 193.33, 'VERY GOOD!'),
  (6, 5, 1, '2026-12-21 18:30:05.000', 5000, 20, 180, 5, NULL, NULL, NULL, NULL);

INSERT INTO characters (id, round_id, number, character, first_try, wrong_count, repeats,
                        outcome, passes) VALUES
  (1, 1, 1, 'H', 'wrong', 1, 0, 'answered', 350),
  (2, 1, 2, 'E', 'good', 0, 0, 'answered', 50),
  (3, 2, 1, 'H', 'good', 0, 0, 'answered', 300),
  (4, 2, 2, 'H', 'good', 0, 0, 'answered', 280),
  (5, 2, 3, 'S', 'good', 0, 0, 'answered', 60),
  (6, 2, 4, 'E', 'good', 0, 0, 'answered', 40),
  (7, 3, 1, 'H', 'good', 0, 0, 'answered', 320),
  (8, 3, 2, 'S', 'wrong', 1, 0, 'answered', 70),
  (9, 3, 3, 'E', 'good', 0, 0, 'answered', 30),
  (10, 4, 1, 'E', 'good', 0, 0, 'answered', 45),
  (11, 4, 2, 'Q', 'wrong', 2, 0, 'answered', 310),
  (12, 4, 3, 'K', 'good', 0, 1, 'answered', 220),
  (13, 4, 4, 'Q', 'skip', 0, 0, 'skipped', 500),
  (14, 5, 1, 'E', 'good', 0, 0, 'answered', 30),
  (15, 5, 2, 'K', 'good', 0, 0, 'answered', 150),
  (16, 5, 3, '5', 'wrong', 2, 0, 'answered', 400),
  (17, 6, 1, 'Q', 'good', 0, 0, 'answered', 260),
  (18, 6, 2, 'E', 'good', 0, 0, 'answered', 35),
  (19, 6, 3, 'K', 'wrong', 1, 0, 'answered', 300),
  (20, 6, 4, '5', NULL, 0, 1, NULL, NULL);

INSERT INTO keys (character_id, seq, code, pass, judgement) VALUES
  (1, 1, 115, 120, 'wrong'),   -- s for H, before the four weeks
  (8, 1, 104, 40, 'wrong'),    -- h for S
  (11, 1, 107, 100, 'wrong'),  -- k for Q
  (11, 2, 75, 200, 'wrong'),   -- K for Q
  (16, 1, 52, 200, 'wrong'),   -- 4 for 5
  (16, 2, 13, 250, 'wrong'),   -- Enter for 5
  (19, 1, 113, 150, 'wrong');  -- q for K

-- grouptrainer: the second session passes through group 1 and group 3 alone in learn mode at
-- its start (the keys typed at once), rows the report leaves out.
INSERT INTO trainer_settings (id, session_id, change, started_at, started_ms, ended_ms, mode,
                              wpm_rate, char_rate, frequency, group_number,
                              previous_groups) VALUES
  (1, 6, 'start', '2026-12-20 20:00:00.000', 0, 60000, 'learn', 13, 18, 700, 1, 0),
  (2, 6, 'mode', '2026-12-20 20:01:00.000', 60000, 660000, 'practice', 13, 18, 700, 1, 0),
  (3, 6, 'group', '2026-12-20 20:11:00.000', 660000, 960000, 'practice', 13, 18, 700, 3, 0),
  (4, 7, 'start', '2026-12-21 07:00:00.000', 0, 0, 'learn', 15, 20, 600, 1, 0),
  (5, 7, 'group', '2026-12-21 07:00:00.000', 0, 0, 'learn', 15, 20, 600, 3, 0),
  (6, 7, 'previous_groups', '2026-12-21 07:00:00.000', 0, 0, 'learn', 15, 20, 600, 3, 1),
  (7, 7, 'mode', '2026-12-21 07:00:00.000', 0, 300000, 'practice', 15, 20, 600, 3, 1);

INSERT INTO trainer_characters (setting_id, at_ms, kind, character) VALUES
  (1, 10000, 'typed', 'E'), (1, 20000, 'typed', 'J'), (1, 30000, 'typed', 'I'),
  (2, 61000, 'sent', 'E'), (2, 62000, 'sent', 'Q'), (2, 63000, 'sent', 'J'),
  (2, 64000, 'sent', 'I'),
  (3, 661000, 'sent', 'R'), (3, 662000, 'sent', 'S'),
  (7, 1000, 'sent', ','), (7, 2000, 'sent', 'C'), (7, 3000, 'sent', 'O');
