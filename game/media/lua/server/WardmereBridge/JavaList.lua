-- The game hands out Java lists: size() and zero-based get(i).
WardmereBridge = WardmereBridge or {}
local JavaList = {}
WardmereBridge.JavaList = JavaList

-- The elements as a Lua array; an absent list is empty.
function JavaList.items(list)
  local items = {}
  if list == nil then return items end
  local size = list:size()
  for index = 0, size - 1 do
    items[index + 1] = list:get(index)
  end
  return items
end

-- The texts of a list of names, each once, in first-seen order, after `first`
-- when it is given.
function JavaList.uniqueNames(first, list)
  local names, seen = {}, {}
  local function add(name)
    if type(name) == "string" and name ~= "" and not seen[name] then
      seen[name] = true
      names[#names + 1] = name
    end
  end
  if first ~= nil then add(first) end
  for _, name in ipairs(JavaList.items(list)) do
    add(name)
  end
  return names
end

return JavaList
