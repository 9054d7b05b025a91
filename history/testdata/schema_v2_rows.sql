-- What a history at schema version 2 holds besides version 1's rows: a grouptrainer session
-- with two stretches and their characters.
INSERT INTO sessions (id, program, version, started_at) VALUES
  (2, 'grouptrainer', '0.1.0', '2026-12-02 19:00:00.000');
INSERT INTO trainer_settings (id, session_id, change, started_at, started_ms, ended_ms, mode,
                              wpm_rate, char_rate, frequency, group_number,
                              previous_groups) VALUES
  (1, 2, 'start', '2026-12-02 19:00:00.000', 0, 30000, 'learn', 13, 18, 700, 1, 0),
  (2, 2, 'mode', '2026-12-02 19:00:30.000', 30000, 90000, 'practice', 13, 18, 700, 1, 0);
INSERT INTO trainer_characters (setting_id, at_ms, kind, character) VALUES
  (1, 5000, 'typed', 'E'), (2, 31000, 'sent', 'J'), (2, 32000, 'sent', 'I');
