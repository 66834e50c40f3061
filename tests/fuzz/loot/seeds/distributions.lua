-- rooms and containers
local distributionTable = {
    all = {
        bin = { rolls = 1, items = { "Base.Garbage", 20 } },
    },
    bedroom = {
        wardrobe = {
            procedural = true,
            procList = {
                {name="BedroomDresser", min=0, max=2, weightChance=100},
                {name="Missing", weightChance=-3},
                {name='KitchenCounter'},
            }
        },
        shelves = Shared.shelf,
        ["side table"] = Foo.bar["baz"].qux,
    },
    Kitchen = { counter = { procList = { { name = "KitchenCounter" } } } },
    [1] = true, [2.5] = false, [""] = nil, [true] = "x\n\t\"\\q",
}
Shared = { shelf = { items = { "Base.Book", 3 } } }
Foo["bar"] = { baz = { qux = { items = {} } } }
table.insert(Distributions, 1, distributionTable);
Broken = { v = math.huge, Inner = { items = { "Base.A", 1 } } }
