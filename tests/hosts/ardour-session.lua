-- Drives Ardour's headless Lua host (ardourN-lua) for tests/hosts/check-in-ardour.sh, one step a
-- process:  ardourN-lua ardour-session.lua COMMAND DIR NAME [ARGUMENTS...]
--   describe DIR NAME              a throw-away session: the plug-in's name, maker and parameters
--   create DIR NAME FRAMES         a 48 kHz session with one stereo track "t" and a region of
--                                  FRAMES frames on it (its files are replaced by the test's
--                                  signal afterwards), and a range marker over the region that
--                                  the test turns into the session range (the Lua bindings
--                                  cannot make one)
--   set DIR NAME INDEX=VALUE...    puts the plug-in on the track if it is not there, sets
--                                  parameters (normalised values) and saves
--   values DIR NAME                prints the parameters of the saved session
--   automate DIR NAME INDEX FRAME=VALUE...
--                                  automation points for one parameter, played back, and saves
--   presets DIR NAME LABEL...      loads each preset by its label, prints the parameters, and
--                                  saves the session with the last one
-- Every parameter is printed as "value LABEL INDEX VALUE", VALUE exact (%.17g). The caller judges
-- the run by what it printed, and not by Ardour's exit status.
local command, dir, name = arg[1], arg[2], arg[3]
local rate = 48000

AudioEngine:set_backend ("None (Dummy)", "", "")

local function add_plugin (session, route)
	local processor = ARDOUR.LuaAPI.new_plugin (session, "TarnhollowQuorby", ARDOUR.PluginType.VST3, "")
	assert (not processor:isnil (), "Ardour does not know the plug-in TarnhollowQuorby")
	assert (route:add_processor_by_index (processor, 0, nil, true) == 0, "the plug-in could not be added")
	return processor
end

-- The plug-in on the track; "set" and "presets" put one there if there is none.
local function plugin_on (session, route, add)
	local processor = route:nth_plugin (0)
	if processor:isnil () and add then
		processor = add_plugin (session, route)
	end
	assert (not processor:isnil (), "the track carries no plug-in")
	return processor
end

local function control (processor, index)
	return processor:to_insert ():to_automatable ():automation_control (
		Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, index), false)
end

local function print_values (label, processor)
	local plugin = processor:to_insert ():plugin (0)
	for i = 0, plugin:parameter_count () - 1 do
		print (string.format ("value %s %d %.17g", label, i, ARDOUR.LuaAPI.get_processor_param (processor, i, true)))
	end
end

-- Parameter changes reach the plug-in in a process cycle; let a few run (up to 2 s) before
-- reading or saving.
local function settle ()
	ARDOUR.LuaAPI.wait_for_process_callback (8, 2000)
end

local function save (session)
	assert (session:save_state ("", false, false, false, false, false) == 0, "the session could not be saved")
end

local function new_track (session)
	return session:new_audio_track (2, 2, nil, 1, "t", ARDOUR.PresentationInfo.max_order,
		ARDOUR.TrackMode.Normal, true):front ()
end

-- Ardour connects a new track to the master bus in a thread of its own, which under load may not
-- have run when the session is saved; the export (the master bus) would then be silence.
local function connect_to_master (session, track)
	local output, master = track:output (), session:master_out ():input ()
	for i = 0, 1 do
		local other = master:audio (i):name ()
		if not output:audio (i):connected_to (other) then
			output:connect (output:audio (i), other, nil)
		end
		assert (output:audio (i):connected_to (other), "the track is not connected to the master bus")
	end
end

if command == "describe" then
	local session = create_session (dir, name, rate)
	local plugin = add_plugin (session, new_track (session)):to_insert ():plugin (0)
	print (string.format ("plugin|%s|%s|%d", plugin:name (), plugin:maker (), plugin:parameter_count ()))
	for i = 0, plugin:parameter_count () - 1 do
		local _, refs = plugin:get_parameter_descriptor (i, ARDOUR.ParameterDescriptor ())
		local descriptor = refs[2]
		print (string.format ("parameter %d|%s|%.17g|%.17g|%.17g|%s", i, plugin:parameter_label (i),
			descriptor.lower, descriptor.upper, descriptor.normal, tostring (descriptor.toggled)))
	end
elseif command == "create" then
	local frames = tonumber (arg[4])
	local session = create_session (dir, name, rate)
	local track = new_track (session)
	connect_to_master (session, track)
	-- A bounce of the empty track makes the region with its two files in the session's format.
	local region = track:bounce_range (0, frames, ARDOUR.InterThreadInfo (), ARDOUR.LuaAPI.nil_proc (), false, "signal")
	assert (not region:isnil () and region:length ():samples () == frames, "the bounce made no region")
	region:to_audioregion ():set_fade_in_active (false)
	region:to_audioregion ():set_fade_out_active (false)
	track:playlist ():add_region (region, Temporal.timepos_t (0), 1, false)
	session:locations ():add_range (Temporal.timepos_t (0), Temporal.timepos_t (frames))
	save (session)
	for i = 0, region:to_audioregion ():n_channels () - 1 do
		print ("source " .. region:source (i):to_filesource ():path ())
	end
else
	local session = load_session (dir, name)
	assert (session ~= nil, "the session could not be loaded")
	local processor = plugin_on (session, session:route_by_name ("t"), command == "set" or command == "presets")
	if command == "set" then
		for i = 4, #arg do
			local index, value = string.match (arg[i], "^(%d+)=(.+)$")
			assert (ARDOUR.LuaAPI.set_processor_param (processor, tonumber (index), tonumber (value)))
		end
		settle ()
		print_values ("set", processor)
		save (session)
	elseif command == "values" then
		settle ()
		print_values ("loaded", processor)
	elseif command == "automate" then
		local list, control_list = ARDOUR.LuaAPI.plugin_automation (processor, tonumber (arg[4]))
		assert (not list:isnil (), "the parameter cannot be automated")
		control_list:clear_list ()
		for i = 5, #arg do
			local frame, value = string.match (arg[i], "^(%d+)=(.+)$")
			control_list:add (Temporal.timepos_t (tonumber (frame)), tonumber (value), false, false)
		end
		control (processor, tonumber (arg[4])):set_automation_state (ARDOUR.AutoState.Play)
		save (session)
	elseif command == "presets" then
		local plugin = processor:to_insert ():plugin (0)
		for i = 4, #arg do
			local preset = plugin:preset_by_label (arg[i])
			if preset == nil then
				print ("nopreset " .. arg[i])
			else
				print ("loaded " .. arg[i] .. " " .. tostring (plugin:load_preset (preset)))
				settle ()
				print_values ((string.gsub (arg[i], " ", "_")), processor)
			end
		end
		save (session)
	else
		error ("unknown command " .. tostring (command))
	end
end
-- The work is done and saved: Ardour may still abort as it closes the session or exits.
print ("done " .. command)
close_session ()
