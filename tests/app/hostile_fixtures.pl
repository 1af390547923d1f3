#!/usr/bin/perl
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Qel Tools developers

# Writes the large hostile fixtures of hostile_inputs.sh at test time (none is committed):
#
#   hostile_fixtures.pl smf OUT NOTES AT_ONCE DIVISION DELTA
#       a format-0 Standard MIDI file of NOTES drum notes, AT_ONCE of them on each tick, the
#       ticks DELTA apart (note ons and offs taking turns tick by tick), then the end of the track
#   hostile_fixtures.pl song OUT EVENTS PATTERN
#       a song whose EVENTS events all play PATTERN ("-": empty events, the smallest file)
#   hostile_fixtures.pl group OUT PATCHES [empty]
#       a patch group file of PATCHES patches (with "empty", patches without content: the smallest
#       file)
use strict;
use warnings;

sub vlq
{
    my $v = shift;
    my @bytes = ($v & 0x7f);
    $v >>= 7;
    while ($v) { unshift @bytes, 0x80 | ($v & 0x7f); $v >>= 7; }
    return pack 'C*', @bytes;
}

sub write_file
{
    my ($out, $data) = @_;
    open my $f, '>:raw', $out or die "cannot write $out: $!\n";
    print $f $data;
    close $f or die "cannot write $out: $!\n";
}

my $kind = shift // die "usage: hostile_fixtures.pl smf|song|group OUT ...\n";

if ($kind eq 'smf')
{
    my ($out, $notes, $at_once, $division, $delta) = @ARGV;
    my ($track, $status) = ('', 0);

    for my $i (0 .. $notes - 1)
    {
        my $tick = int($i / $at_once);
        my $first_of_tick = $i % $at_once == 0;
        my $st = $tick % 2 == 0 ? 0x99 : 0x89;
        $track .= vlq($first_of_tick && $i > 0 ? $delta : 0);
        $track .= pack('C', $st) if $st != $status;
        $track .= pack('CC', 35 + $i % $at_once % 40, 100);
        $status = $st;
    }

    $track .= vlq(0) . pack('C3', 0xff, 0x2f, 0);
    write_file($out, 'MThd' . pack('Nnnn', 6, 0, 1, $division) . 'MTrk' . pack('N', length $track) . $track);
}
elsif ($kind eq 'song')
{
    my ($out, $events, $pattern) = @ARGV;
    my $xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Song><SongName>8 Beat Rock</SongName><BPM>120</BPM>"
        . "<RhythmLv>80</RhythmLv><BassLv>75</BassLv><Repeat>1</Repeat><Events>\n";
    my $event = $pattern eq '-' ? "<SongEv/>" : "<SongEv><Type>0</Type><Position>0</Position><Prm>$pattern</Prm></SongEv>\n";
    $xml .= $event x $events;
    write_file($out, $xml . "</Events></Song>\n");
}
elsif ($kind eq 'group')
{
    my ($out, $patches, $empty) = @ARGV;
    my $xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PatchSet><Product>P4v</Product><Version>1</Version>"
        . "<Name>Huge</Name><Patches>\n";
    if (defined $empty) { $xml .= "<PatchData/>" x $patches; }
    else { $xml .= "<PatchData><Name>P$_</Name></PatchData>\n" for 0 .. $patches - 1; }
    write_file($out, $xml . "</Patches></PatchSet>\n");
}
else
{
    die "unknown fixture kind $kind\n";
}
