-- Builds an Ardour session headless (ardour7-lua): a pad track whose QM-K7
-- Corvane Comp is keyed through its side-chain input by a kick track's
-- pre-fader send. FORMAT is VST3 or LV2. The VST3's settings are set here
-- (EXTSC=0 leaves its switch off); the LV2's come from the preset named by
-- PRESET, since Ardour sets an LV2's parameters only through its ports and
-- presets. NOKEY=1 routes nothing. SESSION names the folder to create.
-- ardour-duck.sh runs it and exports.
local lv2 = os.getenv ("FORMAT") == "LV2"
local on = (os.getenv ("EXTSC") or "1") == "1"
local dir = os.getenv ("SESSION")
AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:start ()
local s = create_session (dir, "duck", 48000)
assert (s)

local function track (name)
  local tl = s:new_audio_track (2, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
  local t = tl:front ()
  t:set_strict_io (true)
  return t
end
local function generator (t, hz, db)
  local g = ARDOUR.LuaAPI.new_luaproc (s, "SinGen")
  assert (not g:isnil ())
  t:add_processor_by_index (g, 0, nil, true)
  ARDOUR.LuaAPI.set_processor_param (g, 0, hz)
  ARDOUR.LuaAPI.set_processor_param (g, 1, db)
end

local pad, kick = track ("Pad"), track ("Kick")
generator (pad, 220, -20)
generator (kick, 1000, -6)

local p
if lv2 then
  p = ARDOUR.LuaAPI.new_plugin (s, "https://downloads.quillmoor.audio/plugins/qm-k7-corvane-comp",
                                ARDOUR.PluginType.LV2, os.getenv ("PRESET"))
else
  p = ARDOUR.LuaAPI.new_plugin (s, "ABCDEF019182FAEB516C6D72516B3763", ARDOUR.PluginType.VST3, "")
end
assert (not p:isnil ())
pad:add_processor_by_index (p, 1, nil, true)
local pi = p:to_plugininsert ()
local plug = pi:plugin (0)
if not lv2 then
  for i = 0, plug:parameter_count () - 1 do
    local ok, label = pcall (function () return plug:parameter_label (i) end)
    if ok and label == "Ext SC" then
      ARDOUR.LuaAPI.set_processor_param (p, i, on and 1 or 0)
      print ("Ext SC is parameter", i, "set to", on and 1 or 0)
    end
  end
  ARDOUR.LuaAPI.set_processor_param (p, 0, 8 / 11)   -- Threshold dial 8 (VST3 values are normalised)
  ARDOUR.LuaAPI.set_processor_param (p, 3, 5 / 11)   -- Ratio dial 5
end

-- The kick track's pre-fader send feeds the plug-in's side-chain input.
if pi:sidechain_input ():isnil () then assert (pad:add_sidechain (p)) end
local inputs = pi:sidechain_input ():n_ports ():n_audio ()
print ("side-chain inputs", inputs)
assert (inputs == 2, "the plug-in's side-chain pair is not offered as a side chain")
local send = ARDOUR.LuaAPI.new_send (s, kick, kick:amp ())
assert (not send:isnil ())
local src = send:to_send ():output ()
if os.getenv ("NOKEY") == "1" then src = nil end
local dst = pi:sidechain_input ()
for c = 0, (src and 1 or -1) do
  src:audio (c):connect (dst:audio (c):name ())
  print ("connected", src:audio (c):name (), "->", dst:audio (c):name ())
end
kick:gain_control ():set_value (0, PBD.GroupControlDisposition.NoGroup)   -- only the ducked pad is heard

-- The export tool renders the session range; a plain range is added here and
-- marked as the session range in the saved file.
s:locations ():add_range (Temporal.timepos_t (0), Temporal.timepos_t (48000 * 4))
s:save_state ("", false, false, false, false, false)
close_session ()
