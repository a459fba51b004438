#!/usr/bin/env bash
# Ranks a table over the nodes of a Slurm allocation: one velmor process per node, each with a
# worker per core of its node; process 0 writes the results. Submit it with
#   sbatch bench/slurm_rank.sh TABLE LINKS OUTPUT_PREFIX
# The benchmark runs this same script on one machine with LAUNCH="mpirun --oversubscribe -np 4"
# and THREADS=1; VELMOR names the program when it is not on the PATH.
#SBATCH --job-name=velmor
#SBATCH --nodes=64
#SBATCH --ntasks-per-node=1
#SBATCH --cpus-per-task=32
#SBATCH --mem=0
#SBATCH --time=04:00:00
set -euo pipefail
table=$1
links=$2
prefix=$3
threads=${SLURM_CPUS_PER_TASK:-${THREADS:-0}}
${LAUNCH:-srun --mpi=pmix} "${VELMOR:-velmor}" --direction 2 --quiet --threads "$threads" \
  --report "${prefix}report.json" "$table" "$prefix" "$links"
