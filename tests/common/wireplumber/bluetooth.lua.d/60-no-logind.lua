-- WirePlumber configuration of the test rigs' private PipeWire servers, copied into each
-- rig's own XDG_CONFIG_HOME/wireplumber. Loaded after the packaged 50-bluez-config.lua and
-- before 90-enable-all.lua starts the monitors.
--
-- The Bluetooth monitor asks systemd-logind which seat is active. On a system without
-- logind (a container, a minimal install) the logind module fails to start and WirePlumber
-- never runs its policy scripts: no stream is linked to a sink and every recording is
-- silent. The rigs have no Bluetooth devices, so the monitor needs no seat.
bluez_monitor.properties["with-logind"] = false
