#!/usr/bin/env python3
# POIs of a catalog counted by "category / subtype", most first: category_counts.py <catalog.json>
import json, collections, sys
c=json.load(open(sys.argv[1]))
cat=collections.Counter(p['category']+' / '+p['subtype'] for p in c['pois'])
print(len(c['pois']), 'POIs')
for k,v in sorted(cat.items(), key=lambda kv:(-kv[1],kv[0])): print(f'{v:5} {k}')
# The room names behind "Other / Building", to see what is left unclassified.
other=collections.Counter()
for p in c['pois']:
  if p['category']=='Other' and p['subtype']=='Building':
    for r in set(x.strip().lower() for x in p['rooms']): other[r]+=1
print('Other / Building rooms:', ', '.join(f'{r} {n}' for r, n in other.most_common()))
