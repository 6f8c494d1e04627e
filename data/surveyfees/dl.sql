-- The survey and design fee database dl.sjk as shipped: the bracket tables
-- of the fee calculator (生成勘察及设计费). Amounts in 元.
--
-- 收费基价: survey base prices by professional type (电力类型 1 通信管道及光电缆
-- 线路, 2 微波卫星及移动通信设备安装) and grade. 容量 is the upper bound of the
-- survey quantity of a bracket and 收费基价 the price at that bound; the
-- calculator draws a straight line between a bracket and the one below it
-- (id one less, same grade). The first bracket of a grade is the price of one
-- unit, so a quantity below it is charged by the unit. 容量 -1 marks a grade
-- charged by the unit at any quantity.
CREATE TABLE 收费基价 (
    id INTEGER PRIMARY KEY,
    电力类型 INTEGER,
    等级 TEXT COLLATE NOCASE,
    容量 REAL,
    收费基价 REAL
);
-- 设计费基价: the design fee base price at each bound of the fee base, ascending.
CREATE TABLE 设计费基价 (
    计费额 REAL,
    收费基价 REAL
);
-- 复杂程度: the grades of a type; 因素 is the unit of the survey quantity.
CREATE TABLE 复杂程度 (
    电力类型 INTEGER,
    复杂程度 TEXT COLLATE NOCASE,
    因素 TEXT
);
-- 附加调整系数表: additional adjustment factors. Factors without 独立计算 are
-- combined as (a1+a2+...-n+1); one with 独立计算 adds base × factor.
CREATE TABLE 附加调整系数表 (
    电力类型 INTEGER,
    选用 INTEGER DEFAULT 0,
    工作内容 TEXT,
    系数 REAL,
    独立计算 INTEGER DEFAULT 0,
    备注 TEXT
);
-- 准备费比例: survey stages and their share of the survey fee in percent.
CREATE TABLE 准备费比例 (
    电力类型 INTEGER,
    InfoName TEXT COLLATE NOCASE,
    InfoCost REAL
);

INSERT INTO 收费基价 (id, 电力类型, 等级, 容量, 收费基价) VALUES
    (1, 1, '长途光缆线路', 1, 2400),
    (2, 1, '长途光缆线路', 10, 21000),
    (3, 1, '长途光缆线路', 50, 90000),
    (4, 1, '长途光缆线路', 100, 165000),
    (5, 1, '长途光缆线路', 200, 300000),
    (6, 1, '长途光缆线路', 500, 690000),
    (7, 1, '本地网光(电)缆线路', 1, 3000),
    (8, 1, '本地网光(电)缆线路', 10, 26000),
    (9, 1, '本地网光(电)缆线路', 50, 110000),
    (10, 1, '本地网光(电)缆线路', 100, 200000),
    (11, 1, '通信管道', 1, 3600),
    (12, 1, '通信管道', 5, 16000),
    (13, 1, '通信管道', 20, 56000),
    (14, 1, '通信管道', 50, 125000),
    (15, 1, '线路单项勘察', -1, 1500),
    (16, 2, '移动通信基站', -1, 2600),
    (17, 2, '微波站', 1, 9000),
    (18, 2, '微波站', 5, 40000),
    (19, 2, '微波站', 10, 72000),
    (20, 2, '微波站', 20, 128000),
    (21, 2, '卫星地球站', -1, 18000);

INSERT INTO 设计费基价 (计费额, 收费基价) VALUES
    (2000000, 90000),
    (5000000, 209000),
    (10000000, 388000),
    (30000000, 1038000),
    (50000000, 1639000),
    (80000000, 2496000),
    (100000000, 3048000),
    (200000000, 5668000),
    (400000000, 10540000),
    (600000000, 15152000),
    (800000000, 19601000),
    (1000000000, 23934000),
    (2000000000, 44508000),
    (4000000000, 82767000),
    (6000000000, 118975000),
    (8000000000, 153914000),
    (10000000000, 187938000),
    (20000000000, 349489000);

INSERT INTO 复杂程度 (电力类型, 复杂程度, 因素) VALUES
    (1, '长途光缆线路', 'km'),
    (1, '本地网光(电)缆线路', 'km'),
    (1, '通信管道', 'km'),
    (1, '线路单项勘察', '处'),
    (2, '移动通信基站', '站'),
    (2, '微波站', '站'),
    (2, '卫星地球站', '站');

INSERT INTO 附加调整系数表 (电力类型, 选用, 工作内容, 系数, 独立计算, 备注) VALUES
    (1, 0, '高海拔地区(海拔2000m以上)作业', 1.1, 0, '海拔每增高1000m另加0.1'),
    (1, 0, '城市市区内勘察', 1.2, 0, ''),
    (1, 0, '夜间或交通管制下作业', 1.2, 0, ''),
    (1, 0, '与带电线路交越或平行接近', 0.3, 1, '按交越段另计'),
    (2, 0, '高海拔地区(海拔2000m以上)作业', 1.1, 0, '海拔每增高1000m另加0.1'),
    (2, 0, '高层建筑顶部(30m以上)设站', 1.1, 0, ''),
    (2, 0, '利旧设备核查', 0.2, 1, '按利旧站另计');

INSERT INTO 准备费比例 (电力类型, InfoName, InfoCost) VALUES
    (1, '一阶段设计勘察', 100),
    (1, '初步设计勘察', 40),
    (1, '施工图设计勘察', 60),
    (2, '一阶段设计勘察', 100),
    (2, '初步设计勘察', 30),
    (2, '施工图设计勘察', 70);
