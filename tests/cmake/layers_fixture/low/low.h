/*
 * Declares low(), the call that mid() builds its result on.
 */
#pragma once

int low();
