#!/usr/bin/env bash
# Writes the two scaling problems into DIR:
#   wide-N:  a domain declaring a three-place predicate no action uses, over
#            N objects (N^3 declared atoms, about N reachable ones);
#   oneof-N: an initial one-of group over N atoms (N(N-1)/2 binary clauses).
# usage: bench/gen_scaling.sh wide|oneof N DIR
set -eu
kind=$1 n=$2 dir=$3
mkdir -p "$dir"
objs() { local i; for ((i = 0; i < n; i++)); do printf ' o%d' "$i"; done; }
case $kind in
wide)
  cat > "$dir/wide-d.pddl" <<'D'
(define (domain wide)
  (:requirements :strips)
  (:predicates (link ?x ?y ?z) (at ?x) (done))
  (:action go :parameters (?x ?y)
    :precondition (at ?x) :effect (and (at ?y) (not (at ?x))))
  (:action fin :parameters (?x) :precondition (at ?x) :effect (done)))
D
  { printf '(define (problem wide-%d) (:domain wide)\n  (:objects%s)\n' "$n" "$(objs)"
    printf '  (:init (oneof (at o0) (at o1)))\n  (:goal (done)))\n'; } > "$dir/wide-$n-p.pddl" ;;
oneof)
  cat > "$dir/oneof-d.pddl" <<'D'
(define (domain pick)
  (:requirements :strips)
  (:predicates (at ?x) (done))
  (:action fin :parameters (?x) :effect (when (at ?x) (done))))
D
  { printf '(define (problem pick-%d) (:domain pick)\n  (:objects%s)\n  (:init (oneof' "$n" "$(objs)"
    for ((i = 0; i < n; i++)); do printf ' (at o%d)' "$i"; done
    printf '))\n  (:goal (done)))\n'; } > "$dir/oneof-$n-p.pddl" ;;
*) sed -n '2,6p' "$0"; exit 2 ;;
esac
