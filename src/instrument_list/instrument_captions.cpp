/*
 * Holds the constant tables from which the instrument and help menus are built. Position carries
 * the meaning: the row and column of an instrument caption give its program number through
 * ProgramOf, so moving an entry changes what its label selects. Row 2, column 3, "Church", stands
 * for 8 * 2 + 3 = 19.
 */
#include "instrument_list/instrument_captions.h"

namespace zan {

// Entry k titles the submenu that lists row k of InstrumentCaptions, so both tables must keep the
// same order. A missing entry would still compile and leave a null pointer at the end.
const std::array<const char *, FamilyCount> FamilyCaptions = {
    "Pianos",        "Percussion", "Organ",      "Guitar",       "Bass",       "Strings",
    "Ensemble",      "Brass",      "Reed",       "Pipe",         "Synth Lead", "Synth Pad",
    "Synth Effects", "Ethnic",     "Percussive", "Sound Effects"};

// Spellings such as "Harpsicord", "El.. Clean" and "Sopan Sax" are the menu's own.
const std::array<std::array<const char *, FamilySize>, FamilyCount> InstrumentCaptions = {{
    {"Ac. Grand", "Bright Ac.", "El. Grand", "Honky Tonk", "Rhodes", "Chorused", "Harpsicord",
     "Clavinet"},
    {"Celesta", "Glockenspiel", "Musicbox", "Vibraphone", "Marimba", "Xylophone", "Tubular Bells",
     "Dulcimer"},
    {"Hammond", "Percussive", "Rock", "Church", "Reed", "Accordion", "Harmonica", "Tango Acc."},
    {"Ac. Nylon", "Ac. Steel", "El. Jazz", "El.. Clean", "El. Mutet", "Overdriven", "Distortion",
     "Harmonics"},
    {"Acoustic", "El. Finger", "El. Pick", "Fretless", "Slap 1", "Slap 2", "Synth 1", "Synth 2"},
    {"Violin", "Viola", "Cello", "Contrabass", "Tremolo", "Pizzicato", "Harp", "Timpani"},
    {"String 1", "String 2", "Syntstring 1", "Synthstring 2", "Choir Aahs", "Voice Oohs",
     "Synth Voice", "Orchestra Hit"},
    {"Trumpet", "Trombone", "Tuba", "Mutet Trumpet", "French Horn", "Brass Section", "Synth 1",
     "Synth 2"},
    {"Sopan Sax", "Alto Sax", "Tenor Sax", "Baritone Sax", "Oboe", "English Horn", "Bassoon",
     "Clarinet"},
    {"Piccolo", "Flute", "Recorder", "Pan Flute", "Bottle Blow", "Shakuhachi", "Whistle",
     "Ocarina"},
    {"Square", "Sawtooth", "Caliope Lead", "Chiff Lead", "Charang", "Voice", "Fifth",
     "Brass + Lead"},
    {"New Age", "Warm", "Polysynth", "Choir", "Bowed", "Metallic", "Halo", "Sweep"},
    {"Rain", "Soundtrack", "Crystal", "Atmosphere", "Brightness", "Goblins", "Echoes", "Sci Fi"},
    {"Sitar", "Banjo", "Shamisen", "Koto", "Kalimba", "Bagpipe", "Fiddle", "Shanai"},
    {"Tinkle Bell", "Agogo", "Steeldrum", "Woodblock", "Taiko Drum", "Melodic Tom", "Synth Drum",
     "Reverse Cymbal"},
    {"Guit. Fret Noise", "Breath Noise", "Seashore", "Bird Tweet", "Telephone", "Helicopter",
     "Applause", "Gunshot"},
}};

// Entry i pairs with helpActions[i] in the InstrumentMenus constructor, so the two must be
// reordered together. QT_TRANSLATE_NOOP only marks a text for extraction; the lookup happens in
// MenuCaption. An entry without a translation is shown as written here.
const std::array<const char *, 6> HelpCaptions = {
    QT_TRANSLATE_NOOP("InstrumentMenus", "&Über"),
    "-",
    QT_TRANSLATE_NOOP("InstrumentMenus", "&Quintenzirkel"),
    "&#+b",
    "-",
    QT_TRANSLATE_NOOP("InstrumentMenus", "&Piano")};

}  // namespace zan
