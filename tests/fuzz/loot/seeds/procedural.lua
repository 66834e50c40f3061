ProceduralDistributions = {}
ProceduralDistributions.list = {
    BedroomDresser = {
        rolls = 4,
        items = {
            "Base.Socks_Ankle", 10,
            "Base.Tshirt_DefaultTEXTURE_TINT", 8,
            'Base.Belt2', 1.5,
        },
        junk = {
            rolls = 1,
            items = {
                "Base.Pen", 4,
            }
        }
    },
    KitchenCounter = { rolls = 2, items = { "Base.Fork", 20; "Base.Knife", 1e1, }, },
}
ProceduralDistributions.list.Single = { items = { "Base.Axe", 0.5 } }
--[[ a block
comment ]]
