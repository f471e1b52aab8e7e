#!/bin/sh
printf abc
printf erro >&2
sleep 1
