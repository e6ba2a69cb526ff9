/*
 * Declares high(), which lowUp() in the low folder also calls.
 */
#pragma once

int high();
