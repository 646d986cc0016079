; Fixed domain of the problem campaign: small, but touches types with a
; parent, constants, equality, quantified and conditional effects.
(define (domain lab)
  (:requirements :typing :equality :conditional-effects)
  (:types box key - item room - place)
  (:constants hall - room b0 - box k0 - key)
  (:predicates (at ?i - item ?r - room)
               (open ?b - box)
               (fits ?k - key ?b - box)
               (near ?r1 ?r2 - room)
               (holding ?i - item)
               (done))
  (:action move
    :parameters (?i - item ?from ?to - room)
    :precondition (and (at ?i ?from) (near ?from ?to) (not (= ?from ?to)))
    :effect (and (at ?i ?to) (not (at ?i ?from))))
  (:action unlock
    :parameters (?k - key ?r - room)
    :precondition (and (at ?k ?r) (holding ?k))
    :effect (forall (?b - box)
              (when (and (fits ?k ?b) (at ?b ?r)) (open ?b))))
  (:action grab
    :parameters (?k - key ?r - room)
    :precondition (at ?k ?r)
    :effect (holding ?k))
  (:action finish
    :effect (when (or (open b0) (at k0 hall)) (and (done) (not (holding k0))))))
