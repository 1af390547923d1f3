#!/usr/bin/perl
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Qel Tools developers

# Writes one seed larger than 64 KB for a fuzz target, at test time (nothing this big is
# committed), so that every run of the readers concerned starts from a large, well-formed input:
#
#   large-seed.pl smf|song|wav|group OUT
use strict;
use warnings;

my ($kind, $out) = @ARGV;
die "usage: large-seed.pl smf|song|wav|group OUT\n" unless defined $out;

sub vlq
{
    my $v = shift;
    my @bytes = ($v & 0x7f);
    $v >>= 7;
    while ($v) { unshift @bytes, 0x80 | ($v & 0x7f); $v >>= 7; }
    return pack 'C*', @bytes;
}

my $data;

if ($kind eq 'smf')
{
    # As many notes as a pattern may hold, a tick apart, and a long system-exclusive message.
    my $track = vlq(0) . pack('C', 0x99);
    $track .= ($_ ? vlq(1) : '') . pack('CC', 35 + $_ % 40, $_ % 2 ? 0 : 100) for 0 .. 15999;
    $track .= vlq(0) . pack('C', 0xf0) . vlq(40000) . ("\x01" x 39999) . "\xf7";
    $track .= vlq(0) . pack('C3', 0xff, 0x2f, 0);
    $data = 'MThd' . pack('Nnnn', 6, 0, 1, 480) . 'MTrk' . pack('N', length $track) . $track;
}
elsif ($kind eq 'song')
{
    $data = "<Song><SongName>Long</SongName><BPM>120</BPM><DispChord>" . ('E.......' x 1000) . "</DispChord><Events>";
    $data .= "<SongEv><Type>0</Type><Position>$_</Position><Prm>Rock8A</Prm></SongEv>" for 0 .. 999;
    $data .= "</Events></Song>";
}
elsif ($kind eq 'wav')
{
    my $frames = 30000;
    my $samples = pack('s<*', map { ($_ * 97) % 65536 - 32768 } 0 .. 2 * $frames - 1);
    $data = 'RIFF' . pack('V', 36 + length $samples) . 'WAVE' . 'fmt ' . pack('VvvVVvv', 16, 1, 2, 44100, 176400, 4, 16)
        . 'data' . pack('V', length $samples) . $samples;
}
elsif ($kind eq 'group')
{
    $data = "<PatchSet><Product>P4v</Product><Version>1</Version><Name>Large</Name><Patches>";

    for my $p (0 .. 99)
    {
        $data .= "<PatchData><Name>P$p</Name><Tooltip>Patch $p</Tooltip><Keywords><Keyword>Rock</Keyword></Keywords>"
            . "<AssignTarget>1</AssignTarget>";

        for my $m (0 .. 8)
        {
            $data .= "<Module$m>" . join('', map { "<Prm$_>" . (($p + $m + $_) % 8) . "</Prm$_>" } 0 .. 7) . "</Module$m>";
        }

        $data .= "</PatchData>";
    }

    $data .= "</Patches></PatchSet>";
}
else
{
    die "unknown seed kind $kind\n";
}

open my $f, '>:raw', $out or die "cannot write $out: $!\n";
print $f $data;
close $f or die "cannot write $out: $!\n";
