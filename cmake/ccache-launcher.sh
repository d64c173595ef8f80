#!/bin/sh
# Compiler launcher: ccache with paths hashed relative to this checkout, so that a clone in
# another folder (as CI makes) reuses what an earlier build compiled.
root=${0%/cmake/*}
CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true exec ccache "$@"
