-- Wireshark dissector for the captures of `snpx tap`, `snpx sniff` and `snpx decode --pcap`:
-- one record per frame of the panel-to-PLC serial line, on the user link type 147 (USER0),
-- each a one-byte sender header (0 panel, 1 PLC, 2 not known) followed by the frame.
--
--   tshark -X lua_script:tools/wireshark/snpx.lua -r capture.pcap -V
--   or copy this file into the personal Lua plugins folder (Help > About > Folders).

local proto = Proto("snpx", "PLC serial line frame")

local senders = { [0] = "panel", [1] = "PLC", [2] = "not known" }
local codes = { [0] = "attach", [1] = "read", [2] = "write" }

-- Segment selectors: the area, the unit it counts in, and whether it is the write selector.
local selectors = {
  [0x10] = { "%I", "byte" }, [0x12] = { "%Q", "byte" }, [0x16] = { "%M", "byte" },
  [0x38] = { "%G", "byte" }, [0x14] = { "%T", "byte" }, [0x1E] = { "%S", "byte" },
  [0x18] = { "%SA", "byte" }, [0x1A] = { "%SB", "byte" }, [0x1C] = { "%SC", "byte" },
  [0x46] = { "%I", "bit" }, [0x48] = { "%Q", "bit" }, [0x4C] = { "%M", "bit" },
  [0x56] = { "%G", "bit" }, [0x4A] = { "%T", "bit" }, [0x54] = { "%S", "bit" },
  [0x4E] = { "%SA", "bit" }, [0x50] = { "%SB", "bit" }, [0x52] = { "%SC", "bit" },
  [0x0A] = { "%AI", "word" }, [0x0C] = { "%AQ", "word" }, [0x08] = { "%R", "word" },
}
-- Memory type codes of byte-sum frames.
local areas = { [0] = "%I", "%Q", "%M", "%G", "%T", "%S", "%SA", "%SB", "%SC", "%AI", "%AQ", "%R" }

local ESC, ETB = 0x1B, 0x17
local ATTACH_OK = 0x69
local X_LENGTH, ACK_LENGTH, TEXT_OVERHEAD, SUM_HEADER = 24, 15, 8, 21

local f = {
  sender = ProtoField.uint8("snpx.sender", "Sent by", base.DEC, senders),
  message = ProtoField.string("snpx.message", "Message"),
  start = ProtoField.uint8("snpx.start", "Start of message", base.HEX),
  mtype = ProtoField.char("snpx.type", "Message type"),
  code = ProtoField.uint8("snpx.code", "Request code", base.HEX, codes),
  selector = ProtoField.uint8("snpx.selector", "Segment selector", base.HEX),
  offset = ProtoField.uint32("snpx.offset", "Offset (wire units)", base.DEC),
  length = ProtoField.uint32("snpx.length", "Length (wire units)", base.DEC),
  inline = ProtoField.uint16("snpx.inline", "Inline data", base.HEX),
  etb = ProtoField.uint8("snpx.etb", "End of block", base.HEX),
  nexttype = ProtoField.uint8("snpx.next_type", "Next message type", base.HEX),
  nextlength = ProtoField.uint8("snpx.next_length", "Next message length", base.DEC),
  memtype = ProtoField.string("snpx.memtype", "Memory type"),
  address = ProtoField.uint32("snpx.address", "Address (from 1)", base.DEC),
  count = ProtoField.uint32("snpx.count", "Count (bits or words)", base.DEC),
  data = ProtoField.bytes("snpx.data", "Data"),
  word = ProtoField.uint16("snpx.word", "Word", base.HEX),
  bcc = ProtoField.uint8("snpx.bcc", "Block check", base.HEX),
  bccgood = ProtoField.bool("snpx.bcc_good", "Block check good"),
  startgood = ProtoField.bool("snpx.start_good", "Start byte good"),
  sumlength = ProtoField.uint8("snpx.sum.length", "Frame length", base.DEC),
  hostid = ProtoField.uint8("snpx.sum.host_id", "Host id", base.DEC),
  direction = ProtoField.uint8("snpx.sum.direction", "Direction", base.DEC, { [0] = "read", [1] = "write" }),
  device = ProtoField.uint8("snpx.sum.device", "Device number", base.DEC),
  station = ProtoField.uint8("snpx.sum.station", "Station", base.DEC),
  summemtype = ProtoField.uint16("snpx.sum.memtype", "Memory type code", base.DEC),
  sumaddress = ProtoField.uint32("snpx.sum.address", "Address field", base.DEC),
  sumcount = ProtoField.uint16("snpx.sum.count", "Count field", base.DEC),
  param1 = ProtoField.uint32("snpx.sum.param1", "Parameter 1", base.HEX),
  param2 = ProtoField.uint32("snpx.sum.param2", "Parameter 2", base.HEX),
  sum = ProtoField.uint8("snpx.sum.checksum", "Byte sum", base.HEX),
  sumgood = ProtoField.bool("snpx.sum.good", "Byte sum good"),
  lengthgood = ProtoField.bool("snpx.length_good", "Length as the request implies"),
  expected = ProtoField.uint32("snpx.expected_length", "Expected length", base.DEC),
}
proto.fields = f

-- One rule with the analyser's count of bad checks (and the driver's result 11): a frame
-- whose start byte or check is wrong, one expert item per frame.
local ef_bad_check = ProtoExpert.new("snpx.bad_check", "Bad block check", expert.group.CHECKSUM, expert.severity.ERROR)
local ef_bad_length = ProtoExpert.new("snpx.bad_length", "Wrong length", expert.group.MALFORMED, expert.severity.ERROR)
proto.experts = { ef_bad_check, ef_bad_length }

-- XOR, then rotate left one bit, over bytes [first, first + n) of the buffer.
local function block_check(tvb, first, n)
  local r = 0
  for i = first, first + n - 1 do
    r = bit32.bxor(r, tvb(i, 1):uint())
    r = bit32.band(bit32.bor(bit32.lshift(r, 1), bit32.rshift(r, 7)), 0xFF)
  end
  return r
end

local function byte_sum(tvb, first, n)
  local s = 0
  for i = first, first + n - 1 do s = (s + tvb(i, 1):uint()) % 256 end
  return s
end

-- What each request asked, by frame number, so that replies show what they answer whatever
-- order the frames are dissected in. A pass over a capture sees its frames in order; a
-- frame at or below the last one seen is a revisit (a click, a redissection) and changes
-- nothing. Every capture and every pass starts afresh (init), so one capture's requests
-- never answer another's replies.
local request_of = {}
local last_request = nil      -- the request that waits for its reply
local last_announcing = nil   -- the last X-request: a text message carries its data
local last_number = 0

function proto.init()
  request_of = {}
  last_request = nil
  last_announcing = nil
  last_number = 0
end

local function add_check(tree, tvb, at, good_field, good, expert_field)
  tree:add(good_field, good)
  if not good then tree:add_proto_expert_info(expert_field) end
end

local function add_area(tree, area, address, count)
  tree:add(f.memtype, area.name)
  tree:add(f.address, address)
  tree:add(f.count, count)
end

local function dissect_x_request(tvb, base_at, tree)
  local n = tvb:len() - base_at
  local info = { kind = "request" }
  tree:add(f.start, tvb(base_at, 1))
  tree:add(f.mtype, tvb(base_at + 1, 1))
  if n < X_LENGTH then
    tree:add_proto_expert_info(ef_bad_length)
    return "request, cut short", info
  end
  local code = tvb(base_at + 10, 1):uint()
  local sel = tvb(base_at + 11, 1):uint()
  local offset = tvb(base_at + 12, 2):le_uint()
  local length = tvb(base_at + 14, 2):le_uint()
  tree:add(f.code, tvb(base_at + 10, 1))
  tree:add(f.selector, tvb(base_at + 11, 1))
  tree:add_le(f.offset, tvb(base_at + 12, 2))
  tree:add_le(f.length, tvb(base_at + 14, 2))
  tree:add_le(f.inline, tvb(base_at + 16, 2))
  tree:add(f.etb, tvb(base_at + 18, 1))
  tree:add(f.nexttype, tvb(base_at + 19, 1))
  tree:add(f.nextlength, tvb(base_at + 20, 1))
  local bcc = tvb(base_at + 23, 1):uint()
  tree:add(f.bcc, tvb(base_at + 23, 1))
  add_check(tree, tvb, base_at + 23, f.bccgood, bcc == block_check(tvb, base_at, 23), ef_bad_check)
  local text
  if code == 0 then
    info.reply_length = 24
    info.attach = true
    text = "attach"
  else
    local s = selectors[sel]
    if s == nil or (code ~= 1 and code ~= 2) then
      return string.format("unknown request (code 0x%02X, selector 0x%02X)", code, sel), info
    end
    local area = { name = s[1] }
    local address, count
    if s[2] == "byte" then
      address, count = offset * 8 + 1, length * 8
    else
      address, count = offset + 1, length
    end
    add_area(tree, area, address, count)
    info.area, info.address, info.count, info.unit = area, address, count, s[2]
    if code == 1 then
      info.reply_length = ACK_LENGTH + (s[2] == "word" and 2 * length or length)
      info.read = true
      text = string.format("read %s%d:%d", area.name, address, count)
    else
      info.reply_length = ACK_LENGTH
      text = string.format("write %s%d:%d", area.name, address, count)
    end
  end
  return text, info
end

local function dissect_text(tvb, base_at, tree, announced)
  local n = tvb:len() - base_at
  tree:add(f.start, tvb(base_at, 1))
  tree:add(f.mtype, tvb(base_at + 1, 1))
  local info = { kind = "request", reply_length = ACK_LENGTH }
  if n < TEXT_OVERHEAD then
    tree:add_proto_expert_info(ef_bad_length)
    return "write data, cut short", info
  end
  local data_length = n - TEXT_OVERHEAD
  local data = tree:add(f.data, tvb(base_at + 2, data_length))
  for i = 0, data_length - 2, 2 do data:add_le(f.word, tvb(base_at + 2 + i, 2)) end
  tree:add(f.etb, tvb(base_at + 2 + data_length, 1))
  tree:add(f.bcc, tvb(base_at + n - 1, 1))
  add_check(tree, tvb, base_at + n - 1, f.bccgood, tvb(base_at + n - 1, 1):uint() == block_check(tvb, base_at, n - 1), ef_bad_check)
  if announced ~= nil and announced.area ~= nil then
    add_area(tree, announced.area, announced.address, announced.count)
    info.area, info.address, info.count = announced.area, announced.address, announced.count
    return string.format("write %s%d:%d (data)", announced.area.name, announced.address, announced.count), info
  end
  return string.format("write data, %d bytes", data_length), info
end

local function dissect_sum(tvb, base_at, tree)
  local n = tvb:len() - base_at
  local info = { kind = "request" }
  if n < SUM_HEADER + 1 then
    tree:add_proto_expert_info(ef_bad_length)
    return "byte-sum frame, cut short", info
  end
  tree:add(f.sumlength, tvb(base_at, 1))
  tree:add(f.hostid, tvb(base_at + 1, 1))
  tree:add(f.direction, tvb(base_at + 2, 1))
  tree:add(f.device, tvb(base_at + 3, 1))
  tree:add(f.station, tvb(base_at + 4, 1))
  tree:add(f.summemtype, tvb(base_at + 5, 2))
  tree:add(f.sumaddress, tvb(base_at + 7, 4))
  tree:add(f.sumcount, tvb(base_at + 11, 2))
  tree:add(f.param1, tvb(base_at + 13, 4))
  tree:add(f.param2, tvb(base_at + 17, 4))
  if n > SUM_HEADER + 1 then tree:add(f.data, tvb(base_at + SUM_HEADER, n - SUM_HEADER - 1)) end
  tree:add(f.sum, tvb(base_at + n - 1, 1))
  add_check(tree, tvb, base_at + n - 1, f.sumgood, tvb(base_at + n - 1, 1):uint() == byte_sum(tvb, base_at, n - 1), ef_bad_check)
  local mt = tvb(base_at + 5, 2):uint()
  local field_address = tvb(base_at + 7, 4):uint()
  local field_count = tvb(base_at + 11, 2):uint()
  local name = areas[mt]
  if name == nil then return string.format("byte-sum frame, memory type %d", mt), info end
  local area = { name = name }
  local bits = mt <= 8
  local write = tvb(base_at + 2, 1):uint() ~= 0
  local address, count
  if not write and bits then
    address, count = math.floor(field_address / 8) * 8 + 1, field_count * 8
    info.reply_length = ACK_LENGTH + field_count
  else
    address, count = field_address + 1, field_count
    info.reply_length = write and ACK_LENGTH or ACK_LENGTH + 2 * field_count
  end
  add_area(tree, area, address, count)
  info.area, info.address, info.count, info.read = area, address, count, not write
  info.unit = bits and "byte" or "word"
  return string.format("sum %s %s%d:%d", write and "write" or "read", name, address, count), info
end

-- A reply is judged as the driver judges it: its length first (a reply of the wrong length
-- has no check where the request puts it), then its start byte and its check.
local function dissect_reply(tvb, base_at, tree, request)
  local n = tvb:len() - base_at
  tree:add(f.start, tvb(base_at, 1))
  local length_good = true
  if request ~= nil and request.reply_length ~= nil then
    tree:add(f.expected, request.reply_length)
    length_good = n == request.reply_length
    tree:add(f.lengthgood, length_good)
    if not length_good then tree:add_proto_expert_info(ef_bad_length) end
  end
  local start_good = tvb(base_at, 1):uint() == ESC
  tree:add(f.startgood, start_good)
  local check_good = true
  local attach = request ~= nil and request.attach
  -- With no request, an attach acceptance shows by its last byte, as the decoder tells it.
  if request == nil and n == X_LENGTH and tvb(base_at + n - 1, 1):uint() == ATTACH_OK
      and tvb(base_at + n - 1, 1):uint() ~= block_check(tvb, base_at, n - 1) then
    attach = true
  end
  if length_good and not attach and n >= 2 then
    tree:add(f.bcc, tvb(base_at + n - 1, 1))
    check_good = tvb(base_at + n - 1, 1):uint() == block_check(tvb, base_at, n - 1)
    tree:add(f.bccgood, check_good)
  elseif length_good and not attach then
    check_good = false
  end
  if not start_good or not check_good then
    local what = (not start_good and not check_good) and "Bad start byte, bad block check"
      or (not start_good and "Bad start byte" or "Bad block check")
    tree:add_proto_expert_info(ef_bad_check, what)
  end
  if attach then
    local good = n == X_LENGTH and tvb(base_at + n - 1, 1):uint() == ATTACH_OK
    return good and "reply attach" or "reply attach, not accepted"
  end
  if request ~= nil and request.area ~= nil then
    add_area(tree, request.area, request.address, request.count)
    if request.read then
      local d = n - ACK_LENGTH
      if d > 0 then
        local data = tree:add(f.data, tvb(base_at + 9, d))
        if request.unit == "word" then
          for i = 0, d - 2, 2 do data:add_le(f.word, tvb(base_at + 9 + i, 2)) end
        end
      end
      return string.format("reply read %s%d:%d", request.area.name, request.address, request.count)
    end
    return "ack"
  end
  return string.format("reply, %d bytes", n)
end

function proto.dissector(tvb, pinfo, root)
  if tvb:len() < 1 then return 0 end
  pinfo.cols.protocol = "SNPX"
  local tree = root:add(proto, tvb())
  local sender = tvb(0, 1):uint()
  tree:add(f.sender, tvb(0, 1))
  local at = 1
  local n = tvb:len() - at
  local text
  local in_order = pinfo.number > last_number
  if in_order then last_number = pinfo.number end
  if n == 0 then
    text = "empty"
  else
    local first = tvb(at, 1):uint()
    local second = n >= 2 and tvb(at + 1, 1):uint() or -1
    if sender ~= 1 and first == ESC and second == 0x58 then
      local info
      text, info = dissect_x_request(tvb, at, tree)
      if in_order then
        last_request = info
        last_announcing = info
      end
    elseif sender ~= 1 and first == ESC and second == 0x54 then
      local info
      if in_order then request_of[pinfo.number] = last_announcing end
      text, info = dissect_text(tvb, at, tree, request_of[pinfo.number])
      if in_order then last_request = info end
    elseif sender == 0 and first ~= ESC then
      local info
      text, info = dissect_sum(tvb, at, tree)
      if in_order then last_request = info end
    elseif first == ESC or (sender == 1 and last_request ~= nil and in_order)
        or (sender == 1 and not in_order and request_of[pinfo.number] ~= nil) then
      -- From the PLC while a request waits: its reply, whatever its first byte. A reply
      -- answers one request: what follows it answers none.
      if in_order then
        request_of[pinfo.number] = last_request
        last_request = nil
      end
      text = dissect_reply(tvb, at, tree, request_of[pinfo.number])
    else
      tree:add(f.data, tvb(at, n))
      text = string.format("garbage, %d bytes", n)
    end
  end
  tree:add(f.message, text):set_generated()
  tree:append_text(": " .. text)
  pinfo.cols.src = senders[sender] or "?"
  pinfo.cols.info = text
  return tvb:len()
end

-- The user link type the captures are written on.
DissectorTable.get("wtap_encap"):add((wtap_encaps or wtap).USER0, proto)
