/*
 * Declares mid(), which lowCycle() calls although mid() itself calls low().
 */
#pragma once

int mid();
