-- The sample price file shipped in 价格文件: a few market prices of materials
-- of the shipped library, some equal to the quota price and some not, with
-- two materials that take the price of another. Its basis says it is a sample.
CREATE TABLE xt (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    zy TEXT,
    yj TEXT
);
CREATE TABLE jgk (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    cjid TEXT COLLATE NOCASE,
    scdj REAL
);
CREATE TABLE jgsy (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    cjid TEXT COLLATE NOCASE,
    cjid1 TEXT COLLATE NOCASE,
    scdj REAL,
    note TEXT
);

INSERT INTO xt (zy, yj) VALUES
    ('通信材料信息价(样例)', '样例价格文件：随程序提供，只含8种材料的示例价格（除税价），不是任何时期、任何地区发布的信息价，仅供试用“采用信息价”。编制工程时请用“管理价格文件”新建价格文件，填入或用“导入价格”导入当期信息价。');

-- GL001, DL001 and GC003 keep their quota prices; the others differ.
INSERT INTO jgk (cjid, scdj) VALUES
    ('GL001', 2.15),
    ('GL002', 3.6),
    ('GL002B01', 2.7),
    ('GL010', 13.5),
    ('DL001', 9.8),
    ('DL010', 15.2),
    ('GC001', 7.2),
    ('GC003', 6);

INSERT INTO jgsy (cjid, cjid1, scdj, note) VALUES
    ('GL002', 'GL002B01', 2.7, '光缆'),
    ('GL010', 'GL010B01', 12.8, '尾纤');
